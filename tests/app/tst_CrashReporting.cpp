#include "app/CrashReporting.h"
#include "app/Logging.h"
#include "support/RecordingCrashBackend.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <stdexcept>
#include <thread>

namespace {

RecordingCrashBackend::Record record;
QStringList console;

void consoleHandler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    console.append(QString::fromUtf8(context.category) + u'|' + message);
}

QtMessageHandler installedHandler()
{
    const QtMessageHandler installed = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(installed);
    return installed;
}

} // namespace

// The cases build on each other: reporting does not start, then runs, then is closed.
class CrashReportingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qInstallMessageHandler(consoleHandler);
    }

    void init() { record.take(); }

    void withoutReportingNothingChanges()
    {
        const auto terminate = std::get_terminate();
        record.startsWell = false;
        for (const bool hasDsn : {false, true}) {
            qputenv("ZORVEL_SENTRY_DSN", hasDsn ? "http://key@127.0.0.1/1" : "");
            initCrashReporting(std::make_unique<RecordingCrashBackend>(record));
            addBreadcrumb("auth", "login succeeded", "info");
            captureError("lost");
            QCOMPARE(record.take(), hasDsn ? QStringList("start") : QStringList());
            QVERIFY(installedHandler() == consoleHandler);
            QVERIFY(std::get_terminate() == terminate);
        }
        record.startsWell = true;
    }

    void startsWithItsOptions()
    {
        QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QDir(data.filePath("sentry-db")).removeRecursively();
        RecordingCrashBackend::install(record);
        QCOMPARE(record.take(), QStringList({"start", "tag|component|client"}));
        static const QRegularExpression release("^zorvel-client@1\\.0\\.0\\+([0-9a-f]{7,}|unknown)$");
        QVERIFY2(release.match(record.options.release).hasMatch(), qPrintable(record.options.release));
        QVERIFY(data.exists("sentry-db"));
    }

    void forwardsMessages()
    {
        // By hand and from another thread, because a real fatal message ends the process.
        const auto forward = installedHandler();
        const auto lines = [forward](QtMsgType type) {
            console.clear();
            const QMessageLogContext context("file", 1, "function", "zorvel.status");
            std::jthread([&] { forward(type, context, "said"); }).join();
            return record.take() + console;
        };
        const QString printed = "zorvel.status|said";
        QCOMPARE(lines(QtDebugMsg), QStringList({"log|-1|said", printed}));
        QCOMPARE(lines(QtInfoMsg), QStringList({"log|0|said", printed}));
        QCOMPARE(lines(QtWarningMsg), QStringList({"log|1|said", printed}));
        QCOMPARE(lines(QtCriticalMsg), QStringList({"log|2|said", "event|2|qt|said", printed}));
        QCOMPARE(lines(QtFatalMsg), QStringList({"log|3|said", "event|3|qt|said", printed}));
    }

    void secretsStayHere()
    {
        console.clear();
        qCCritical(lcStream).noquote() << "cannot open rtsp://admin:geheim@cam/main";
        addBreadcrumb("auth", "login attempt: http://admin:geheim@host", "info");
        captureError("Bearer geheim refused");
        setCrashUser("olga", "http://admin:geheim@host");
        clearCrashUser();
        QCOMPARE(record.take(),
            QStringList({"log|2|cannot open rtsp://cam/main", "event|2|qt|cannot open rtsp://cam/main",
                "breadcrumb|auth|login attempt: http://host|info", "event|2|client|Bearer *** refused",
                "user|olga", "tag|server|http://host", "no user"}));
        QCOMPARE(console, QStringList("zorvel.stream|cannot open rtsp://admin:geheim@cam/main"));
    }

    void closesOnce()
    {
        closeCrashReporting();
        closeCrashReporting();
        addBreadcrumb("ws", "connected", "info");
        captureError("late");
        console.clear();
        qWarning("late");
        QCOMPARE(record.take(), QStringList("close"));
        QCOMPARE(console, QStringList("default|late"));
    }

    void uncaughtExceptionIsOneFatalEvent()
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {"--throw"});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            QStringList({"start", "tag|component|client",
                "event|3|terminate|unhandled C++ exception (std::terminate)", "close"}));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        const auto row = [](const char *name, const char *text, const char *redacted) {
            QTest::newRow(name) << QString(text) << QString(redacted);
        };
        for (const char *text : {"", "[7] Basic mode, 5@home: ok", "http://host:8090/mail@home",
                 "rtsp://cam:554/live/main?channel=1&author=me", "https://[::1]:8443/x"}) {
            row(text, text, text);
        }
        row("user and password", "[mpv] src=rtsp://admin:p%40ss@10.0.0.1:554/main done",
            "[mpv] src=rtsp://10.0.0.1:554/main done");
        row("at sign in the password", "rtsp://admin:p@ss@host/x", "rtsp://host/x");
        row("slash in the password", "rtsp://admin:p/ss@host/x", "rtsp://host/x");
        row("both in the password", "rtsp://admin:p@s/s@host/x", "rtsp://host/x");
        row("question mark and hash in the password", "rtsp://u:?a#b@host", "rtsp://host");
        row("digits and slash in the password", "rtsp://admin:12345678/9@host/x", "rtsp://host/x");
        row("several, upper case", "a://u:1@x, RTSP://U:P@H/", "a://x, RTSP://H/");
        row("query", "http://h/x?user=joe&password=geheim&channel=2&access_token=abc#top",
            "http://h/x?user=***&password=***&channel=2&access_token=***#top");
        row("apostrophe", "rtsp://admin:it's@h/x rtsp://it's@h http://h/?password=it's&x=1",
            "rtsp://h/x rtsp://h http://h/?password=***&x=1");
        row("no question mark", "rtsp://h/user=admin_password=abc_stream=0.sdp x", "rtsp://h/user=*** x");
        row("bearer", "header Authorization: Bearer abc.def-1", "header Authorization: Bearer ***");
        row("basic", "Authorization: Basic YTpi", "Authorization: Basic ***");
        row("json", "{\"access_token\": \"a\\\"b\", \"password\":\"x\", \"state\":\"ok\"}",
            "{\"access_token\": \"***\", \"password\":\"***\", \"state\":\"ok\"}");
    }

    void redaction()
    {
        QFETCH(QString, text);
        QTEST(redactUrl(text), "redacted");
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (application.arguments().contains("--throw")) {
        record.echo = stdout;
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        RecordingCrashBackend::install(record);
        throw std::runtime_error("thrown by the test");
    }
    CrashReportingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashReporting.moc"
