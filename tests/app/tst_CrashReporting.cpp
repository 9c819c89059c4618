#include "app/CrashReporting.h"
#include "app/Logging.h"
#include "support/RecordingCrashBackend.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

void start()
{
    initCrashReporting(std::make_unique<RecordingCrashBackend>(record));
}

} // namespace

// The cases build on each other: reporting does not start, then runs, then is closed.
class CrashReportingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { record.take(); }
    void withoutReportingNothingChanges();
    void startsWithItsOptions();
    void forwardsMessages();
    void operationsReachTheBackend();
    void secretsStayHere();
    void closesOnce();
    void uncaughtExceptionIsOneFatalEvent();
    void redaction_data();
    void redaction();
    void categories();
};

void CrashReportingTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(consoleHandler);
}

void CrashReportingTest::withoutReportingNothingChanges()
{
    const auto terminate = std::get_terminate();
    for (const bool hasDsn : {false, true}) {
        qputenv("ZORVEL_SENTRY_DSN", hasDsn ? "http://key@127.0.0.1/1" : "");
        record.startsWell = false;
        start();
        addBreadcrumb("auth", "login succeeded", "info");
        captureError("lost");
        setCrashUser("olga", "http://127.0.0.1");
        clearCrashUser();
        closeCrashReporting();
        QCOMPARE(record.take(), hasDsn ? QStringList("start") : QStringList());
        QVERIFY(installedHandler() == consoleHandler);
        QVERIFY(std::get_terminate() == terminate);
    }
    record.startsWell = true;
}

void CrashReportingTest::startsWithItsOptions()
{
    QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(!data.exists("sentry-db") || QDir(data.filePath("sentry-db")).removeRecursively());
    start();
    QCOMPARE(record.take(), QStringList({"start", "tag|component|client"}));
    QCOMPARE(record.options.dsn, "http://key@127.0.0.1/1");
    QCOMPARE(record.options.environment, "production");
    static const QRegularExpression release("^zorvel-client@1\\.0\\.0\\+([0-9a-f]{7,}|unknown)$");
    QVERIFY2(release.match(record.options.release).hasMatch(), qPrintable(record.options.release));
    QCOMPARE(QDir::fromNativeSeparators(record.options.databasePath), data.filePath("sentry-db"));
    QVERIFY(data.exists("sentry-db"));
    QVERIFY(QDir::fromNativeSeparators(record.options.handlerPath)
                .startsWith(QCoreApplication::applicationDirPath() + "/crashpad_handler"));
}

void CrashReportingTest::forwardsMessages()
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

void CrashReportingTest::operationsReachTheBackend()
{
    addBreadcrumb("ws", "connected", "info");
    captureError("mpv_render_context_create failed");
    setCrashUser("olga", "https://recorder:8443");
    clearCrashUser();
    QCOMPARE(record.take(),
        QStringList({"breadcrumb|ws|connected|info", "event|2|client|mpv_render_context_create failed",
            "user|olga", "tag|server|https://recorder:8443", "no user"}));
}

void CrashReportingTest::secretsStayHere()
{
    console.clear();
    qCCritical(lcStream).noquote() << "cannot open rtsp://admin:geheim@cam/main";
    addBreadcrumb("auth", "login attempt: http://admin:geheim@host", "info");
    captureError("Bearer geheim refused");
    setCrashUser("olga", "http://admin:geheim@host");
    const QStringList lines = record.take();
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines.filter("geheim").isEmpty(), qPrintable(lines.join('\n')));
    QCOMPARE(console, QStringList("zorvel.stream|cannot open rtsp://admin:geheim@cam/main"));
}

void CrashReportingTest::closesOnce()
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

void CrashReportingTest::uncaughtExceptionIsOneFatalEvent()
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {"--throw"});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
        QStringList({"start", "tag|component|client",
            "event|3|terminate|unhandled C++ exception (std::terminate)", "close"}));
}

void CrashReportingTest::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("redacted");

    const auto same = [](const char *name, const QString &text) { QTest::newRow(name) << text << text; };
    same("empty", "");
    same("no address", "[7] Basic mode, 5@home: ok");
    same("address without secrets", "rtsp://cam:554/live/main?channel=1&author=me");
    same("at sign in the path", "http://host:8090/mail@home");
    same("IPv6", "https://[::1]:8443/x");

    QTest::newRow("user and password") << "[mpv] src=rtsp://admin:p%40ss@10.0.0.1:554/main done"
                                       << "[mpv] src=rtsp://10.0.0.1:554/main done";
    QTest::newRow("user alone") << "http://admin@host/"
                                << "http://host/";
    QTest::newRow("at sign in the password") << "rtsp://admin:p@ss@host/x"
                                             << "rtsp://host/x";
    QTest::newRow("slash in the password") << "rtsp://admin:p/ss@host/x"
                                           << "rtsp://host/x";
    QTest::newRow("question mark and hash in the password") << "rtsp://u:?a#b@host"
                                                            << "rtsp://host";
    QTest::newRow("digits and slash in the password") << "rtsp://admin:12345678/9@host/x"
                                                      << "rtsp://host/x";
    QTest::newRow("several") << "a://u:1@x, b://u:2@y"
                             << "a://x, b://y";
    QTest::newRow("upper case") << "RTSP://U:P@H/"
                                << "RTSP://H/";
    QTest::newRow("query") << "http://h/x?user=joe&password=geheim&channel=2&access_token=abc#top"
                           << "http://h/x?user=***&password=***&channel=2&access_token=***#top";
    QTest::newRow("bearer") << "header Authorization: Bearer abc.def-1"
                            << "header Authorization: Bearer ***";
    QTest::newRow("basic") << "Authorization: Basic YTpi"
                           << "Authorization: Basic ***";
    QTest::newRow("json") << R"({"access_token": "a\"b", "password":"x", "state":"ok"})"
                          << R"({"access_token": "***", "password":"***", "state":"ok"})";
}

void CrashReportingTest::redaction()
{
    QFETCH(QString, text);
    QTEST(redactUrl(text), "redacted");
}

void CrashReportingTest::categories()
{
    for (const QLoggingCategory *category : {&lcStatus(), &lcStream(), &lcPlayback(), &lcApi()}) {
        QVERIFY(category->isInfoEnabled());
        QVERIFY(!category->isDebugEnabled());
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (application.arguments().contains("--throw")) {
        QStandardPaths::setTestModeEnabled(true);
        record.echo = stdout;
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        start();
        throw std::runtime_error("thrown by the test");
    }
    CrashReportingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashReporting.moc"
