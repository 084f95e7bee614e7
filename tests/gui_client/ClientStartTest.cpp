// Start-up of the client: the command line, the single instance, the
// "-update" file and a damaged profile.
#include "ClientTestSupport.h"
#include "SCA_ClnCommandLine.h"
#include "SCA_DataRootKey.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SecretBox.h"
#include "SCA_SingleInstance.h"

#include <QLocalServer>
#include <QProcess>

#include <sys/socket.h>
#include <sys/un.h>

#include <fstream>
#include <functional>
#include <string>

using namespace client_test;

namespace {

// The exit code of a pelmrc run in this test's environment; -1 when it did
// not end within the limit (it is then killed).
int RunClient(const QStringList& args, QString* output = nullptr, int limitMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(PELMRC_PATH, args);
    bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

class ClientStartTest : public QObject {
    Q_OBJECT
private slots:
    void CommandLine_data();
    void CommandLine();
    void RefusedCommandLinesStartNothing_data();
    void RefusedCommandLinesStartNothing();
    void PasswordNeverStaysInTheParameters();
    void UpdateFileIsDeletedOnlyWhenRegular();
    void SecondStartRestoresTheFirstAndExitsWithOne();
    void StaleSocketIsTakenOver();
    void RacingStartsLeaveOne();
    void DamagedProfileIsResetWithOneWarning();
    void SealedPasswordsItsKeyDoesNotOpenStopTheStart();
    void NamesHoldingTheMarkersDoNotStopTheStart();
};

void ClientStartTest::CommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("fields"); // "name=value" in field order
    QTest::newRow("no arguments") << QStringList{} << 1 << QStringList{};
    QTest::newRow("words are joined with one blank")
        << QStringList{"-conf_name", "my", "conf"} << 1 << QStringList{"conf_name=my conf"};
    QTest::newRow("a repeated option appends") << QStringList{"-a", "x", "-a", "y"} << 1 << QStringList{"a=x y"};
    QTest::newRow("an option without words is empty")
        << QStringList{"-reports_mode"} << 1 << QStringList{"reports_mode="};
    QTest::newRow("a first word without a dash stops") << QStringList{"word", "-conf_name", "x"} << 0 << QStringList{};
    QTest::newRow("options before a stray word stay")
        << QStringList{"-vdr", "12", "-host", "h"} << 1 << QStringList{"vdr=12", "host=h"};
}

void ClientStartTest::CommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, result);
    QFETCH(QStringList, fields);
    std::vector<std::string> words;
    for (const QString& a : args)
        words.push_back(a.toStdString());
    Args argv(words);
    SCA_ConfigObj params("Params");
    QCOMPARE(ParseCommandLine(&params, argv.argc(), argv.argv(), "test"), result);
    QStringList seen;
    for (SCA_Field* f = params.GetHead(); f; f = f->GetNext())
        seen << QString::fromUtf8(f->GetName()) + "=" + QString::fromUtf8(params.GetFieldText(f->GetName()));
    QCOMPARE(seen, fields);
}

// A command line the client cannot take whole (a value too long for its
// buffer, an option it does not take) is refused with the reason before
// anything starts.
void ClientStartTest::RefusedCommandLinesStartNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("joined value of 1024 bytes")
        << QStringList{"-label", QString(600, 'a'), QString(423, 'b')} << "longer than 1023 bytes";
    QTest::newRow("configuration name of 260 bytes")
        << QStringList{"-conf_name", QString(260, 'c')} << "configuration name is longer than 259 bytes";
    // An option the client does not take would start it on its defaults.
    QTest::newRow("misspelt option") << QStringList{"-conf_name", "ccccc", "-hots", "127.0.0.1"}
                                     << "pelmrc: unknown option -hots";
    // A word before the options would leave them all unread.
    QTest::newRow("word before the options")
        << QStringList{"ccccc", "-hots", "127.0.0.1"} << "pelmrc: \"ccccc\" comes before any option";
}

void ClientStartTest::RefusedCommandLinesStartNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString output;
    QCOMPARE(RunClient(args, &output), 1);
    QVERIFY2(output.contains(message), qPrintable(output));
    // Nothing was made under a cut name.
    QVERIFY(!QFile::exists(QString::fromStdString((TestDirs().clientHome() / "ccccc").string())));
}

void ClientStartTest::PasswordNeverStaysInTheParameters()
{
    SCA_PelimorCln window;
    Args args({"-host", "h", "-password", "se", "cret", "-user", "u", "-password", "again"});
    QVERIFY(window.ParseParams(args.argc(), args.argv()));
    QVERIFY(!window.GetParams()->IsFieldExists("password"));
    QCOMPARE(QString(window.GetParams()->GetFieldText("user")), QString("u"));
}

void ClientStartTest::UpdateFileIsDeletedOnlyWhenRegular()
{
    fs::path dir = TestDirs().sandbox() / "update";
    WriteFile(dir / "installer.bin", "old installer");
    WriteFile(dir / "target.txt", "keep me");
    fs::create_symlink(dir / "target.txt", dir / "link.bin");
    fs::create_directories(dir / "folder.bin");
    struct Case {
        const char* name;
        bool gone;
    } cases[] = {{"installer.bin", true}, {"link.bin", false}, {"folder.bin", false}};
    for (const Case& c : cases) {
        auto window = StartWindow("update_conf", 1, "x", {"-update", (dir / c.name).string()});
        QVERIFY(window);
        QCOMPARE(!fs::exists(fs::symlink_status(dir / c.name)), c.gone);
    }
    QVERIFY(fs::exists(dir / "target.txt"));
}

void ClientStartTest::SecondStartRestoresTheFirstAndExitsWithOne()
{
    auto window = StartWindow("single_conf", 1);
    QVERIFY(window);
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    QString output;
    QCOMPARE(RunClient({"-conf_name", "single_conf"}, &output), 1);
    // The running window came back as it was before it was minimized.
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isMaximized());
    // Another configuration name is another client: it hands over to
    // nobody and listens on its own socket, which it does only once it has
    // found no client of its name to hand over to.
    window->showNormal();
    const QString otherSocket = SCA_SingleInstance(nullptr, "other_conf").GetSocketPath();
    QLocalServer::removeServer(otherSocket);
    QProcess other;
    other.start(PELMRC_PATH, {"-conf_name", "other_conf"});
    QVERIFY(other.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(otherSocket) || other.state() != QProcess::Running; }, 60000));
    QCOMPARE(other.state(), QProcess::Running);
    QVERIFY(QFile::exists(otherSocket));
    other.kill();
    other.waitForFinished();
}

void ClientStartTest::StaleSocketIsTakenOver()
{
    // A socket file with nobody behind it, as a killed client leaves it.
    SCA_SingleInstance probe(nullptr, "stale_conf");
    QByteArray path = probe.GetSocketPath().toLocal8Bit();
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(fd);
    QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));
    auto window = StartWindow("stale_conf", 1);
    QVERIFY(window);
    QVERIFY(window->GetSingleInstance()->IsOwner());
}

void ClientStartTest::RacingStartsLeaveOne()
{
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->start(PELMRC_PATH, {"-conf_name", "race_conf"});
    }
    // Every start but one hands over and ends with 1; one keeps running.
    QVERIFY(QTest::qWaitFor(
        [&] {
            int ended = 0;
            for (auto& p : starts)
                ended += p->state() == QProcess::NotRunning;
            return ended == 3;
        },
        60000));
    QTest::qWait(500);
    int running = 0;
    for (auto& p : starts) {
        if (p->state() == QProcess::Running)
            ++running;
        else
            QCOMPARE(p->exitCode(), 1);
    }
    QCOMPARE(running, 1);
    for (auto& p : starts) {
        p->kill();
        p->waitForFinished();
    }
}

void ClientStartTest::DamagedProfileIsResetWithOneWarning()
{
    // A first start writes the profile; damage it.
    {
        QVERIFY(StartWindow("damaged_conf", 1));
    }
    fs::path profile = TestDirs().clientHome() / "user_client.conf";
    QVERIFY(fs::exists(profile));
    WriteFile(profile, "not a profile at all");
    gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
    auto window = StartWindow("damaged_conf", 1);
    QVERIFY(window);
    QVERIFY(answer.Answered());
    QCOMPARE(answer.Title(), QString("Warning"));
    QVERIFY(answer.Text().startsWith("User configuration file is corrupted."));
    QVERIFY(window->IsConfigLoaded());
    // The damaged file was kept aside and defaults written in its place.
    QVERIFY(fs::exists(profile.string() + ".bad") || fs::exists(profile.string() + ".bad1"));
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("damaged_conf", &error));
    SCA_DupConfigUser fresh(&config, nullptr);
    QVERIFY(fresh.Init(&config, "_client"));
    QVERIFY(fresh.LoadConfig(&config, &error));
}

// A profile whose sealed password the key file does not open (secret.key
// left out of a copy of the data root) would be read empty and saved empty:
// the start stops with an error that names the key file, and changes no
// file; with the key back the password reads as it was.
void ClientStartTest::SealedPasswordsItsKeyDoesNotOpenStopTheStart()
{
    {
        QVERIFY(StartWindow("sealed_conf", 1));
    }
    const char* secret = "Client-Connect-Secret-7";
    auto readProfile = [](const std::function<void(SCA_DupConfigUser&)>& use, bool save) {
        SPP_Config config;
        SCA_ULONG error = 0;
        QVERIFY(config.Init("sealed_conf", &error) && config.LoadConfig(&error));
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(user.Init(&config, "_client"));
        QVERIFY(user.LoadConfig(&config, &error));
        use(user);
        if (save)
            QVERIFY(user.SaveConfig(&error));
    };
    readProfile([&](SCA_DupConfigUser& u) { u.SetConnectPassword(secret); }, true);
    const fs::path profile = TestDirs().clientHome() / "user_client.conf";
    const fs::path key = TestDirs().clientHome() / "secret.key";
    const std::string before = ReadAll(profile);
    QVERIFY(before.find("PMS1:") != std::string::npos);
    fs::rename(key, key.string() + ".away");

    {
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        auto window = StartWindow("sealed_conf", 1);
        QVERIFY(!window);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Title(), QString("Error"));
        QVERIFY2(answer.Text().contains(QString::fromStdString("user_client.conf cannot be opened with the key file " +
                                                               key.string() + ": the key file is missing.")),
                 qPrintable(answer.Text()));
    }
    QCOMPARE(ReadAll(profile), before);
    QVERIFY(!fs::exists(key));

    fs::rename(key.string() + ".away", key);
    readProfile([&](SCA_DupConfigUser& u) { QCOMPARE(QString(u.GetConnectPassword()), QString(secret)); }, false);
}

// Names that hold the system's own markers (the sealed prefix, a whole value
// sealed under a key no data root here has, the placeholder of a kept
// password, the file's escape form) in a data root the client loads: a
// server's configuration kept there with commands, folders, users and jobs
// of such names, and the client's own profile with such a host and user.
// The start goes on, and the password stored beside them reads as it was.
void ClientStartTest::NamesHoldingTheMarkersDoNotStopTheStart()
{
    SCA_SecretBox stranger;
    const unsigned char strangerKey[SCA_SECRET_KEY_SIZE] = {42, 42};
    QVERIFY(stranger.SetKey(strangerKey, sizeof(strangerKey)));
    std::string sealedElsewhere;
    QVERIFY(stranger.Seal("not-a-password", &sealedElsewhere));
    const std::vector<std::string> markers{"PMS1:Photos", sealedElsewhere, "********", "F\\0" + sealedElsewhere};
    {
        SPP_Config config;
        SCA_ULONG error = 0;
        QVERIFY(config.Init("marked_conf", &error) && config.LoadConfig(&error));
        SCA_DupConfigUser server(&config, nullptr);
        QVERIFY(server.Init(&config, nullptr));
        QVERIFY(server.LoadOrCreateConfig(&config, &error));
        for (const std::string& name : markers) {
            SCA_ULONG id = 0;
            QVERIFY(server.GetCommandList()->AddCommand(name.c_str(), &id));
            SCA_DupCommand* command = nullptr;
            QVERIFY(server.GetCommandList()->GetCommand(id, &command));
            QVERIFY(command->AddInputDir(("/srv/PMS1:keep/" + name).c_str()));
            QVERIFY(server.GetUserList()->AddUser(name.c_str(), "", 0x7, nullptr));
            SCA_PeriodicJob* job = nullptr;
            QVERIFY(server.GetPeriodicJobs()->AddJobA(name.c_str(), &job));
        }
        server.SetEmailPassword("Mail-s3cret");
        QVERIFY(server.SaveConfig(&error));
        SCA_DupConfigUser profile(&config, nullptr);
        QVERIFY(profile.Init(&config, "_client"));
        QVERIFY(profile.LoadOrCreateConfig(&config, &error));
        profile.SetConnectHostName(sealedElsewhere.c_str());
        profile.SetConnectUserName("PMS1:admin");
        profile.SetConnectPassword("Client-s3cret");
        QVERIFY(profile.SaveConfig(&error));
    }
    QVERIFY(ReadAll(TestDirs().clientHome() / "user.conf").find(sealedElsewhere) != std::string::npos);
    // What a program starting on the data root finds.
    SCA_DataRootKey::Release();
    {
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        auto window = StartWindow("marked_conf", 1);
        QVERIFY2(!answer.Answered(), qPrintable(answer.Text()));
        QVERIFY(window);
        QVERIFY(window->IsConfigLoaded());
    }
    SPP_Config config;
    SCA_ULONG error = 0;
    QVERIFY(config.Init("marked_conf", &error) && config.LoadConfig(&error));
    SCA_DupConfigUser server(&config, nullptr);
    QVERIFY(server.Init(&config, nullptr));
    QVERIFY(server.LoadConfig(&config, &error));
    QCOMPARE(QString(server.GetEmailPassword()), QString("Mail-s3cret"));
    QCOMPARE(server.GetCommandList()->Count(), static_cast<SCA_ULONG>(markers.size()));
}

PELMR_CLIENT_TEST_MAIN(ClientStartTest)
#include "ClientStartTest.moc"
