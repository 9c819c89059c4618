#include "live/CameraStreamView.h"
#include "live/MpvObject.h"
#include "support/LogCapture.h"
#include "support/ScriptedServer.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

const QString subUrl = "rtsp://operator:secret@127.0.0.1:1/sub";
const QString mainUrl = "rtsp://operator:secret@127.0.0.1:1/main";

} // namespace

// A view whose players never get anything to draw: the test speaks for them.
class CameraStreamViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_log.emplace();
        m_server.emplace();
        m_server->otherwise([](const ScriptedServer::Request &request) {
            return ScriptedServer::streamAt(request.item("role") == "sub" ? subUrl : mainUrl);
        });
        m_client.emplace();
        QSignalSpy known(&*m_client, &ApiClient::statusReceived);
        m_client->checkStatus(m_server->url());
        QTRY_COMPARE(known.count(), 1);
        m_view.emplace();
    }

    void cleanup()
    {
        m_view.reset();
        m_client.reset();
        m_server.reset();
        m_log.reset();
    }

    void lateAnswersAreDropped()
    {
        m_server->otherwise([](const auto &) { return ScriptedServer::Answer{.held = true}; });
        m_view->init(&*m_client);
        m_view->setHasSubStream(true);
        m_view->setCameraId("old");
        m_view->setCameraId("new");
        const QStringList stale
            = {"old old|sub|1", "new old|sub|1", "new new|sub|1", "new new|main|2", "new "};
        for (const QString &answer : stale) {
            emit m_client->streamUrlFailed(answer.section(' ', 0, 0), "gone", answer.section(' ', 1));
            emit m_client->streamUrlReceived(answer.section(' ', 0, 0), subUrl, answer.section(' ', 1));
        }
        QCOMPARE(m_view->displayState() + player(0).source() + player(1).source(), "loading");
        emit m_client->streamUrlFailed("new", "gone", "new|sub|2");
        emit m_client->streamUrlReceived("new", subUrl, "new|sub|2");
        QCOMPARE(m_view->displayState() + player(0).source(), "error");
    }

    void delaysGrowUntilAPicture()
    {
        show();
        m_log->taken();
        const auto delayAfterFailure = [&] {
            m_view->retry();
            emit player(0).fileEnded();
            return logged("auto-recover in").join('|').section(" in ", -1);
        };
        for (const char *delay : {"1000ms", "2000ms", "4000ms", "8000ms", "16000ms", "30000ms", "30000ms"})
            QCOMPARE(delayAfterFailure(), delay);
        QCOMPARE(m_view->displayState(), "error");
        m_view->retry();
        emit player(0).firstFrameRendered();
        emit player(0).fileEnded();
        QCOMPARE(m_log->taken().filter("warning").first().section(": ", 1),
            "[cam7] live stream failed — auto-recover in 1000ms");
    }

    void addressIsAskedForAgain()
    {
        const auto failAndRecover = [&] {
            emit player(0).fileEnded();
            m_view->findChild<QTimer *>("recoverTimer")->start(0);
            QTRY_COMPARE(player(0).state(), "loading");
        };
        play();
        const qsizetype before = requests();
        failAndRecover();
        QTest::qWait(100);
        QCOMPARE(requests(), before);

        QSignalSpy answered(&*m_client, &ApiClient::streamUrlReceived);
        m_server->otherwise([](const auto &) { return ScriptedServer::streamAt("rtsp://moved/sub"); });
        failAndRecover();
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(player(0).source(), subUrl);
        QSignalSpy refused(&*m_client, &ApiClient::streamUrlFailed);
        m_server->otherwise([](const auto &) { return ScriptedServer::Answer{.status = 503}; });
        failAndRecover();
        QCOMPARE(player(0).source(), "rtsp://moved/sub");
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(m_view->displayState(), "loading");

        m_server->otherwise([](const auto &) { return ScriptedServer::streamAt("rtsp://again/sub"); });
        failAndRecover();
        QTRY_COMPARE(answered.count(), 2);
        emit player(0).fileEnded();
        m_view->retry();
        QCOMPARE(player(0).source(), "rtsp://again/sub");
    }

    void endedSwitchIsTriedAgain()
    {
        play();
        m_view->setPreferMain(true);
        QTRY_COMPARE(player(1).source(), mainUrl);
        m_log->taken();
        emit player(1).fileEnded();
        QCOMPARE(player(1).source(), "");
        QCOMPARE(m_view->displayState(), "playing");
        QCOMPARE(logged("auto-recover").value(0).section(" in ", 1), "1000ms");
        emit player(1).fileEnded();
        QCOMPARE(m_log->taken(), QStringList());
        QTRY_COMPARE(player(1).source(), mainUrl);
        emit player(1).firstFrameRendered();
        QCOMPARE(logged("recovered").size(), 1);

        // A switch back that fails, and that is then not wanted any more.
        m_view->setPreferMain(false);
        emit player(0).fileEnded();
        QVERIFY(m_view->findChild<QTimer *>("recoverTimer")->isActive());
        m_view->setPreferMain(true);
        QVERIFY(!m_view->findChild<QTimer *>("recoverTimer")->isActive());
        emit player(1).fileEnded();
        QCOMPARE(logged("auto-recover in").last().section(" in ", 1), "1000ms");
    }

    void refusedSwitchIsTriedAgain()
    {
        play();
        m_server->otherwise([](const auto &) { return ScriptedServer::Answer{.status = 503}; });
        m_view->setPreferMain(true);
        QTRY_VERIFY(m_view->findChild<QTimer *>("recoverTimer")->isActive());
        QCOMPARE(m_view->displayState(), "playing");
        m_server->otherwise([](const auto &) { return ScriptedServer::streamAt(mainUrl); });
        QTRY_COMPARE(player(1).source(), mainUrl);
    }

    void anotherCameraStartsAfresh()
    {
        play();
        emit player(0).fileEnded();
        m_view->setCameraId("cam8");
        QTRY_COMPARE(player(0).state(), "loading");
        emit player(0).fileEnded();
        QCOMPARE(logged("auto-recover in").last(),
            "warning zorvel.stream: [cam8] live stream failed — auto-recover in 1000ms");
        m_view->setCameraId({});
        QCOMPARE(m_view->displayState(), "idle");
        QVERIFY(!m_view->findChild<QTimer *>("recoverTimer")->isActive());
    }

private:
    void show()
    {
        m_view->init(&*m_client);
        m_view->setHasSubStream(true);
        m_view->setCameraId("cam7");
        QTRY_COMPARE(player(0).state(), "loading");
    }

    void play()
    {
        show();
        emit player(0).firstFrameRendered();
        QCOMPARE(m_view->displayState(), "playing");
        m_log->taken();
    }

    MpvObject &player(int slot) const { return *m_view->findChildren<MpvObject *>().at(slot); }
    QStringList logged(const QString &part) { return m_log->taken().filter(part); }
    qsizetype requests() const { return m_server->requests().size(); }

    std::optional<ScriptedServer> m_server;
    std::optional<ApiClient> m_client;
    std::optional<LogCapture> m_log;
    std::optional<CameraStreamView> m_view;
};

QTEST_MAIN(CameraStreamViewTest)
#include "tst_CameraStreamView.moc"
