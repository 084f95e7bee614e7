// Writes the seed corpus of every fuzz target into the directory given (one
// subdirectory per target): files made the way the tests make them, through
// the writers of the product itself, plus the hand-written older report
// versions. Run once and the output kept under tests/fuzz/corpus/:
//   build-fuzz/tests/fuzz/pelmr_fuzz_seeds tests/fuzz/corpus
#include "SCA_ConfigCodec.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_PelimorOperation.h"
#include "SCA_SearchRuleContent.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleText.h"
#include "SCA_StringStor.h"
#include "SCA_XmlTextBuilder.h"
#include "SPP_Config.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set once in main from the command line, before the first Put; every seed path is built under it.
fs::path g_out;

// An ordinary function, not an assert macro, so the calls written inside its argument run in
// release builds too; much of the work below is done that way. The first failure prints the name
// of the step and ends the program with status 1, so no later seed is made from a half-built
// object.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::cerr << "pelmr_fuzz_seeds: " << what << " failed\n";
        std::exit(1);
    }
}

// Makes the target's directory if it is missing and truncates a file of the same name, so a second
// run replaces the seeds. Binary mode keeps zero bytes and line ends as they are, which the
// encoded trees and frames depend on.
void Put(const char* target, const char* name, const std::string& bytes)
{
    fs::create_directories(g_out / target);
    std::ofstream out(g_out / target / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(bool(out), name);
}

// A file that cannot be opened yields an empty string, not an error: both iterators are then equal
// from the start.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line form of a configuration object (what a file holds after its header).
std::string Lines(SCA_ConfigObj* obj)
{
    SCA_StringStor store;
    Check(store.CreateMemory() && obj->Serialize(&store), "tree");
    return store.GetMemory();
}

// A rule tree with rules of several kinds, hostile texts and a nested list.
void BuildRules(SCA_SearchRuleList* top)
{
    SCA_SearchRuleFactory f(nullptr, 1);
    // Creates the rule in the given list, sets its operator and returns it as the base class. The
    // static_cast at each call is not checked at run time, so the type number has to belong to the
    // class named there: 1 text, 6 extension, 7 size, 12 and 13 content, 0 a nested list.
    auto add = [&](SCA_SearchRuleList* list, SCA_ULONG type, SCA_ULONG op) {
        SCA_SearchRule* r = nullptr;
        Check(list->AddRule(&f, type, &r, SCA_NONE, SCA_NONE), "rule");
        r->SetOperator(op);
        return r;
    };
    top->SetRuleLogic(0);
    top->SetMatchRequired(1);
    top->SetRuleName("top <rules> & more");
    // Quotes, an ampersand, angle brackets and a two-byte UTF-8 character in one value, since the
    // same tree is written both in line form and as XML.
    static_cast<SCA_SearchRuleText*>(add(top, 1, SCA_RULE_OP_CS))->SetValue("Fotos \"Sommer\" & <Fr\xC3\xBChling>");
    static_cast<SCA_SearchRuleText*>(add(top, 1, SCA_RULE_OP_REGEX))->SetValue("^a[b-d]+\\.(txt|md)$");
    static_cast<SCA_SearchRuleExt*>(add(top, 6, 7))->SetExtData("jpg;png");
    auto* size = static_cast<SCA_SearchRuleSize*>(add(top, 7, 5));
    size->SetUnits(3);
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and lies above the high
    // bound of 12: an extreme number and a reversed range in one rule.
    size->SetLowBound(18446744073709551615ull);
    size->SetHighBound(12);
    static_cast<SCA_SearchRuleContent*>(add(top, 12, 0))->SetPattern("4D 5A");
    static_cast<SCA_SearchRuleContent*>(add(top, 13, 10))->SetPattern("needle </x>");
    // These types get an operator but no value, so the writers meet rules whose other fields are
    // as the factory left them.
    for (SCA_ULONG t : {8u, 11u, 15u, 18u, 21u, 26u, 28u})
        add(top, t, 5);
    auto* nested = static_cast<SCA_SearchRuleList*>(add(top, 0, 0));
    nested->SetRuleLogic(3);
    static_cast<SCA_SearchRuleText*>(add(nested, 1, 20))->SetValue("*.tmp");
}

// A small report shaped like a search result, names that break naive line
// formats included.
void BuildReport(SCA_DupReport& r)
{
    r.SetAbsTime(133500000000000001ull);
    r.SetProcessStatus(1);
    r.SetStatusString("Operation \"Completed\"\nsecond line");
    r.SetHostName("host name");
    r.SetComment("comment \\ with \n line end");
    r.SetSignatureType(6);
    r.GetInputs()->AddItemToTail(SCA_ULONG{0}, "/data/with blank");
    r.GetInputs()->AddItemToTail(SCA_ULONG{1}, "/data/one file\n.txt");
    // Reused for both users: after the second AddUser it points at the second one, which gets no
    // file of its own.
    SCA_UserInfo* user = nullptr;
    r.GetUserList()->AddUser("root", &user);
    user->AddFile(100);
    r.GetUserList()->AddUser("user with blank\n", &user);
    // Names with a blank, a line feed, a backslash, digits only, and a directory ending in the
    // bytes FF FE, which cannot occur in valid UTF-8.
    const char* dirs[] = {"/", "/data/with blank", "/data/new\nline", "/data/\xff\xfe"};
    const char* names[] = {"plain.txt", " leading blank", "line\nfeed", "back\\slash", "4294967295"};
    // Three sets of 2, 3 and 4 files with sizes 1000, 8919 and 16838. The indexes (s + i) % 5 and
    // (s + i) % 4 shift with the set: the last one takes names 2, 3, 4, 0 and directories 2, 3, 0,
    // 1, so each name and directory is used at least once.
    for (SCA_ULONG s = 0; s < 3; ++s) {
        SCA_DupSet* set = nullptr;
        Check(r.AddSet(&set), "set");
        SCA_UINT64 size = 1000 + s * 7919ull;
        set->SetFileSize(size);
        // The third set stays without a signature, so both cases get into the seed.
        if (s != 2)
            set->SetSignature("00000000DEADBEEF000000000000000000000000000000000000000000000000");
        for (SCA_ULONG i = 0; i < 2 + s; ++i) {
            SCA_DupFile* f = nullptr;
            Check(set->AddFile(SCA_NONE, &f), "file");
            f->SetName(names[(s + i) % 5]);
            f->SetFileSize(size);
            f->SetCreationDate(130000000000000000ull + s + i);
            // Dates rise with i inside a set (set 1 gets offsets 5, 6, 7), so the file added last
            // is the newest when SelectNewestDuplicates runs. That call therefore has to follow
            // the loop over the files.
            f->SetModificationDate(131000000000000000ull + s * 5 + i);
            f->SetUserId(i % 2);
            f->SetPathId(r.GetPathHash()->GetPathId(dirs[(s + i) % 4]));
            f->SetAttributes(0x20u | i);
            r.AddDupFiles();
        }
        r.AddDupSets();
        set->SelectNewestDuplicates();
        set->SetActionType(s + 2);
        if (s == 0)
            set->SetActionValue("  /move to\nhere ");
    }
    r.UpdateSelectedCounters();
}

// A report file of an older version, written line by line as the tests do.
std::string HandReport(const char* version, const std::vector<std::string>& setLines, const fs::path& dir)
{
    // The same file name serves each version; this works because the contents are read back before
    // the next call creates it again.
    fs::path path = dir / "hand.bkr";
    SCA_StringStor store;
    Check(store.Create(path.c_str()), "hand report");
    SCA_ConfigObj o("DupState");
    o.AddField("FileType", SCA_LONG{201});
    o.AddField("Version", version);
    o.AddField("InputDir", "/home");
    Check(o.Serialize(&store), "hand state");
    SCA_UserList users;
    users.AddUser("alice", nullptr);
    users.AddUser("bob", nullptr);
    SPP_PathHash paths;
    paths.AddPath(0, "/home/alice");
    paths.AddPath(1, "/home/bob/old files");
    Check(users.Serialize(&store) && paths.Serialize(&store), "hand lists");
    for (const std::string& line : setLines)
        Check(store.WriteRaw(line.data(), line.size()), "hand line");
    // Closed before Slurp opens the path, so that the whole report is on disk when it is read.
    Check(store.Close(), "hand close");
    return Slurp(path);
}

// std::string(1, first) keeps a prefix of zero as a real byte; joined on as a C string it would
// vanish.
std::string Prefixed(char first, const std::string& rest)
{
    return std::string(1, first) + rest;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pelmr_fuzz_seeds OUTPUT_DIR\n";
        return 2;
    }
    g_out = argv[1];
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and the
    // path may be taken from tmpl only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "pelmr-seeds-XXXXXX").string();
    Check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    fs::path work = tmpl;
    fs::create_directories(work / "home");
    // Set before SPP_Config is created below, so the product configuration comes from the
    // temporary directory and not from the home of whoever runs this. The last argument replaces a
    // value already in the environment.
    setenv("PELMR_HOME", (work / "home").c_str(), 1);

    // --- Reports: the current version through the writer, older ones by hand.
    SCA_DupReport report(nullptr, nullptr, nullptr);
    BuildReport(report);
    fs::path file = work / "report_000001.bkr";
    Check(report.Save(file.c_str(), nullptr, nullptr), "report save");
    Put("report_file", "v4.bkr", Slurp(file));
    SCA_DupReport empty(nullptr, nullptr, nullptr);
    Check(empty.Save(file.c_str(), nullptr, nullptr), "empty save");
    Put("report_file", "v4-empty.bkr", Slurp(file));
    // The first line counts the sets; each set is one line, then its number of files, then a line
    // per file. Here one set with two files. A file line of versions 1 and 2 has three groups of
    // six numbers where version 3 has three single ones. The second name starts with a blank.
    const std::vector<std::string> v1 = {"1", "4 2048 1 3 /backup dir", "2",
                                         "0 0 2009 3 14 15 9 26 2010 1 2 3 4 5 2011 12 31 23 59 59 0 0 notes.txt",
                                         "1 5 2009 3 14 15 9 26 2009 3 14 15 9 27 2009 3 14 15 9 28 1 1  spaced name"};
    const std::vector<std::string> v2 = {"1", "0 10 4294967295 4294967295 ", "1",
                                         "-1 0 2020 1 1 0 0 0 2020 1 1 0 0 0 2020 1 1 0 0 0 0 0 33 a"};
    // Two sets: the first with two files, the second with one.
    const std::vector<std::string> v3 = {"2",
                                         "0 100 1 6 ",
                                         "2",
                                         "0 1 11 12 13 0 0 1 first",
                                         "1 0 21 22 23 1 1 2 second",
                                         "7 5 4294967295 1 /to",
                                         "1",
                                         "3 1 31 32 33 0 1 16 third file"};
    Put("report_file", "v1.bkr", HandReport("1.0", v1, work));
    Put("report_file", "v2.bkr", HandReport("2.0", v2, work));
    Put("report_file", "v3.bkr", HandReport("3.0", v3, work));

    // Kept beyond this seed: the same tree is encoded for config_codec and sent in the
    // AddReportObj request further down.
    SCA_ConfigObj tree("Report");
    Check(report.Save(&tree, nullptr), "tree save");
    Put("report_tree", "report.tree", Lines(&tree));

    // --- The records of a report file, each on its own.
    SCA_StringStor store;
    Check(store.CreateMemory() && report.GetUserList()->Serialize(&store), "users");
    Put("line_records", "users", Prefixed(0, store.GetMemory()));
    SCA_StringStor pathStore;
    Check(pathStore.CreateMemory() && report.GetPathHash()->Serialize(&pathStore), "paths");
    Put("line_records", "paths", Prefixed(1, pathStore.GetMemory()));
    const std::vector<std::string>* old[] = {&v1, &v2, &v3};
    // The prefix tells the target which kind of record follows: 0 users, 1 paths, 2 to 4 a set of
    // version 1 to 3, 5 a set of the current version. So v = 0 gives the file set-v1 under prefix
    // 2.
    for (int v = 0; v < 3; ++v) {
        std::string lines;
        // The set lines follow the count line in the hand-written files.
        for (std::size_t i = 1; i < old[v]->size(); ++i)
            lines += (*old[v])[i] + "\n";
        Put("line_records", ("set-v" + std::to_string(v + 1)).c_str(), Prefixed(static_cast<char>(2 + v), lines));
    }
    SCA_StringStor setStore;
    Check(setStore.CreateMemory() && report.GetSetList()->GetHead()->element->Serialize(&setStore, &report), "set v4");
    Put("line_records", "set-v4", Prefixed(5, setStore.GetMemory()));

    // --- Rules, stored and as XML.
    SCA_SearchRuleList rules;
    BuildRules(&rules);
    SCA_ConfigObj ruleObj("SearchRules");
    Check(rules.Serialize(&ruleObj), "rules");
    // The rule_store target reads the low bit of the first byte: 0 means a rule list, 1 a rule
    // set.
    Put("rule_store", "list", Prefixed(0, Lines(&ruleObj)));
    SCA_SearchRuleSet set(nullptr);
    Check(set.AddRuleList("Pictures", &rules), "rule set");
    SCA_ConfigObj setObj("RuleSetObj");
    Check(set.Serialize(&setObj), "rule set save");
    Put("rule_store", "set", Prefixed(1, Lines(&setObj)));
    SCA_XmlTextBuffer xml;
    Check(rules.ExportXml(0, &xml), "rules xml");
    // No prefix here, because the rule_xml target takes its whole input as the document.
    Put("rule_xml", "rules.xml", xml.GetText());

    // --- Configurations and a profile.
    SPP_Config product(SPP_PRODUCT_SERVER);
    SCA_ULONG error = 0;
    Check(product.Init("pelmr", &error) && product.LoadConfig(&error), "product");
    Put("config_file", "product.conf", Slurp(work / "home" / "pelmr.conf"));
    SCA_DupConfigUser user(&product, nullptr);
    Check(user.Init(&product, nullptr), "user");
    SCA_DupCommand profileCommand(&user);
    SCA_DupCommand* command = &profileCommand;
    command->SetName("Photos & <more>");
    command->AddInputDir("/data/it's");
    command->GetSearchRules()->SetContent(&rules);
    command->SetActionsMode(1);
    SCA_DupAction* action = nullptr;
    Check(command->AddAction(&action), "action");
    action->SetActionType(SCA_DUP_ACTION_MOVE);
    action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
    action->SetOriginalLocation("/keep/b");
    action->SetActionValue("/m");
    fs::path profile = work / "profile.xml";
    Check(command->ExportXml(&product, profile.c_str()), "profile");
    Put("command_xml", "profile.xml", Slurp(profile));
    // Bit 0 of the prefix is the parser's first switch and bit 1 its second: 1 turns on the first
    // alone, as rule_xml does, and 0 in the next seed turns both off.
    Put("xml_parser", "profile.xml", Prefixed(1, Slurp(profile)));
    Put("xml_parser", "rules.xml", Prefixed(0, xml.GetText()));
    Check(user.GetCommandList()->AddCommand(command, nullptr), "add command");
    Check(user.GetCustomRules()->AddRuleList("Pictures", &rules), "custom rules");
    SCA_ConfigObj userObj("DupConf");
    // Taken after the command and the custom rules were added, so the tree holds both. It is used
    // three times: as a file, encoded, and in the SetUserConfig request.
    Check(user.Serialize(&userObj), "user save");
    fs::path userFile = work / "user.conf";
    Check(userObj.Save(userFile.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION), "user file");
    Put("config_file", "user.conf", Slurp(userFile));

    // --- The control connection: encoded trees, frames and SMTP answers.
    std::string encoded;
    Check(SCA_EncodeConfigObj(&userObj, &encoded), "user encoded");
    Put("config_codec", "user.bin", encoded);
    encoded.clear();
    Check(SCA_EncodeConfigObj(&tree, &encoded), "report encoded");
    Put("config_codec", "report.bin", encoded);
    SCA_ConfigObj none("Data");
    encoded.clear();
    Check(SCA_EncodeConfigObj(&none, &encoded), "empty encoded");
    Put("config_codec", "empty.bin", encoded);
    // The plain trees of a login and its results, as they are sealed.
    SCA_ConfigObj login("LoginData");
    login.AddField("HostName", "client-host", 0);
    login.AddField("UserName", "admin", 0);
    login.AddField("AuthSig", "6F1ED002AB5595859014EBF0951522D9", 0);
    encoded.clear();
    Check(SCA_EncodeConfigObj(&login, &encoded), "login encoded");
    Put("login_data", "login.bin", encoded);
    SCA_ConfigObj results("LoginResults");
    results.AddField("LoginStatus", SCA_ULONG(1), 0);
    results.AddField("UserID", SCA_ULONG(3), 0);
    results.AddField("Permissions", SCA_ULONG(0xFFFF), 0);
    encoded.clear();
    Check(SCA_EncodeConfigObj(&results, &encoded), "results encoded");
    Put("login_data", "results.bin", encoded);
    // A chain just deeper than a frame may be.
    SCA_ConfigObj chain("LoginData");
    // AddConfigObj returns the new child, so each pass goes one level down: 64 passes make 65
    // nested objects, the root included.
    SCA_ConfigObj* level = &chain;
    for (int i = 0; i < 64; ++i)
        level = level->AddConfigObj("L");
    encoded.clear();
    Check(SCA_EncodeConfigObj(&chain, &encoded), "chain encoded");
    Put("login_data", "chain.bin", encoded);

    // The header carries the payload's size, and the string is built with an explicit length
    // because header bytes may be zero.
    auto frame = [](unsigned char kind, SCA_ULONG seq, const std::string& payload) {
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, kind, seq, payload.size());
        return std::string(reinterpret_cast<char*>(header), sizeof(header)) + payload;
    };
    std::string hello, welcome, request, reply;
    SCA_NetPutU64(&hello, 133500000000000000ull);
    SCA_NetPutU64(&hello, 0x1234567890ABCDEFull);
    SCA_NetPutU32(&welcome, 0);
    SCA_NetPutU32(&welcome, 1);
    SCA_NetPutU64(&welcome, 133500000000000001ull);
    SCA_NetPutU64(&welcome, 42);
    // The last two numbers of the welcome are the two the hello sent.
    SCA_NetPutU64(&welcome, 133500000000000000ull);
    SCA_NetPutU64(&welcome, 0x1234567890ABCDEFull);
    SCA_NetPutText(&welcome, "1.0");
    SCA_NetMessage message;
    message.Init("GetStatusObj");
    message.GetData()->AddField("Id", "7", 0);
    Check(message.Encode(&request), "request");
    message.Init("GetRules");
    message.SetControlCode(3);
    SCA_ConfigObj* rulesCopy = message.GetData()->AddConfigObj("Rules");
    Check(rulesCopy && rulesCopy->CopyFrom(&ruleObj), "reply");
    Check(message.Encode(&reply), "reply encoded");
    // The first byte picks the limit and the piece size (see the target).
    Put("net_frames", "greeting",
        std::string(1, '\x01') + frame(SCA_NET_HELLO, 0, hello) + frame(SCA_NET_WELCOME, 0, welcome));
    Put("net_frames", "messages",
        std::string(1, '\x0b') + frame(SCA_NET_MESSAGE, 1, request) + frame(SCA_NET_MESSAGE, 1, reply));
    std::string put, ack, end, done;
    // The announced size of 5, the 5 in the acknowledgement and the five bytes of "hello" in the
    // data frame agree.
    SCA_NetPutU64(&put, 5);
    SCA_NetPutText(&put, "report_000001.bkr");
    SCA_NetPutU32(&ack, 0);
    SCA_NetPutU64(&ack, 5);
    SCA_NetPutU32(&end, 0);
    end.append(32, '\x5a');
    SCA_NetPutU32(&done, 0);
    Put("net_frames", "upload",
        std::string(1, '\x40') + frame(SCA_NET_FILE_PUT, 0, put) + frame(SCA_NET_FILE_ACK, 0, ack) +
            frame(SCA_NET_FILE_DATA, 0, "hello") + frame(SCA_NET_FILE_END, 0, end) + frame(SCA_NET_FILE_DONE, 0, done));

    // Requests of the control protocol as a client sends them: the fields of
    // the operation's row in order, under a first byte that says whether the
    // connection has logged in.
    auto requestSeed = [&](const char* name, int loggedIn, SCA_ConfigObj* object) {
        const SCA_PelimorOperation* op = SCA_PelimorOperation::Find(name);
        Check(op != nullptr, name);
        SCA_NetMessage m;
        m.Init(name);
        for (SCA_ULONG i = 0; i < op->fieldCount; ++i) {
            const SCA_PelimorField& f = op->fields[i];
            if (f.direction != SCA_PELIMOR_IN)
                continue;
            if (f.kind == SCA_PELIMOR_U32)
                Check(m.GetData()->AddField(f.name, SCA_ULONG(7 + i), 0), f.name);
            else if (f.kind == SCA_PELIMOR_OBJ)
                Check(object && m.GetData()->AddConfigObj(f.name)->CopyFrom(object), f.name);
            else
                Check(m.GetData()->AddField(f.name, "/data/report_000001.bkr", 0), f.name);
        }
        std::string wire;
        Check(m.Encode(&wire), name);
        Put("pelimor_request", name, std::string(1, static_cast<char>(loggedIn)) + wire);
    };
    SCA_ConfigObj loginData("LoginData");
    loginData.AddField("UserName", "tester", 0);
    loginData.AddField("LoginMode", SCA_ULONG(1), 0);
    requestSeed("LoginEx2", 0, &loginData);
    requestSeed("GetStatus", 0, nullptr);
    requestSeed("GetReportObj", 1, nullptr);
    requestSeed("GetDirectory", 1, nullptr);
    requestSeed("AddReportObj", 1, &tree);
    requestSeed("SetUserConfig", 1, &userObj);
    requestSeed("AddReportView", 0, nullptr);

    // The smtp_reply target cuts the stream into pieces of 1 plus this byte: 7 gives pieces of 8
    // bytes, so replies are split in mid-line. A hyphen after the code marks a line that more
    // lines of the same reply follow.
    Put("smtp_reply", "session",
        std::string(1, '\x07') + "220 mail.example.org ESMTP ready\r\n"
                                 "250-mail.example.org\r\n250-SIZE 10240000\r\n250-STARTTLS\r\n"
                                 "250 AUTH PLAIN LOGIN\r\n"
                                 "250 2.1.0 Ok\r\n251 2.1.5 forwarded\r\n354 End data with <CR><LF>.<CR><LF>\r\n"
                                 "250 2.0.0 Ok: queued\r\n221 2.0.0 Bye\r\n");
    // 1 + 255 = 256 bytes, more than the whole text, so the three replies arrive in one piece. The
    // last one is a bare code without text.
    Put("smtp_reply", "refusals",
        std::string(1, '\xff') + "421 4.3.2 Service not available\r\n535 5.7.8 Error: authentication failed\r\n"
                                 "550\r\n");

    // With an error_code the removal does not throw, so leftovers in the temporary directory do
    // not turn a finished run into a failed one.
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
