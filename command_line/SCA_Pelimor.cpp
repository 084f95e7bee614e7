// The driver: command table, usage text, configuration loading and the
// checks of option values.
#include "SCA_Pelimor.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupSealedSecrets.h"
#include "SCA_Escape.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_Report.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Options that take the next argument as their value (when it does not
// begin with "-"). Every other option is a flag.
const std::vector<std::string> kValueOptions = {
    // Local commands and their settings.
    "execute", "batch_execute", "validate_report", "perf", "scan_mode", "streams", "scanners", "max_set", "title",
    "label", "host", "server", "debug",
    // The engine's own search settings.
    "exclude_dir", "signature_type", "max_dup_set", "l",
    // Server commands.
    "port", "user", "password", "command", "reports_dir", "mode", "id", "share_name", "drive_letter", "share_user",
    "share_password", "user_name", "user_password", "i", "server_start_command", "server_stop_command",
    "server_command_status", "server_command_debug_status", "server_pause_command", "server_resume_command",
    "server_execute_command", "server_delete_command", "server_export_config", "server_import_config",
    "server_add_command", "server_delete_user", "server_add_user", "server_command_errors",
    // Self-tests.
    "test", "server_test", "single_test", "start_test", "stop_test"};

// Options whose value is a name pelimor shows in the one shown form (a
// command, a user, a report's title and label): the name is read as typed
// in that form, as the web reads its fields, so that a name shown as
// "caf\xe9" typed back names the same one.
const char* const kNameOptions[] = {"execute",
                                    "command",
                                    "server_add_command",
                                    "server_start_command",
                                    "server_stop_command",
                                    "server_pause_command",
                                    "server_resume_command",
                                    "server_execute_command",
                                    "server_delete_command",
                                    "server_command_status",
                                    "server_command_debug_status",
                                    "server_command_errors",
                                    "user_name",
                                    "title",
                                    "label"};

// Number options and their width in bits.
struct NumberOption {
    // The option's name without the leading dash, as the option store holds it.
    const char* name;
    // 16 is read through an SCA_USHORT and anything else through an SCA_ULONG; the same number
    // picks the upper limit that the error message prints.
    unsigned bits;
};
// Each name here is also in kValueOptions. A number option missing from there would count as a
// flag, would not take the argument after it, and would then be refused by CheckOptionValues for
// want of a number.
const NumberOption kNumberOptions[] = {
    {"debug", 32}, {"streams", 32}, {"scanners", 32},    {"max_set", 32}, {"port", 16},
    {"id", 32},    {"i", 32},       {"max_dup_set", 32}, {"l", 32},
};

// The report saving options, from the report format table: each takes a
// file or directory name (the database save is a flag).
const std::vector<std::string> kSaveOptions = [] {
    std::vector<std::string> options;
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR)) {
        // A format without a file stays out of the value options, since the parser would otherwise
        // take the argument after its flag as a value.
        if (!f->file)
            continue;
        options.push_back(f->reportOption);
        // Not every format has a summary form; a null here must not reach the string list.
        if (f->summaryOption)
            options.push_back(f->summaryOption);
    }
    // The batch formats come from another door of the table and use their own option names, which
    // take a value just the same.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR_BATCH))
        options.push_back(f->batchOption);
    return options;
}();

// The batch search's own options: the command, the hosts and the download
// formats its door offers.
const std::string kBatchOptions = [] {
    // Built as one blank-separated string, the form IsListed reads and a command row holds. Each
    // format brings its own leading blank, so the words stay apart however many formats there are.
    std::string options = "command server";
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR_BATCH))
        options += std::string(" ") + f->batchOption;
    return options;
}();
// Has to stay below kBatchOptions: objects at this level are initialised in the order they are
// declared in the file, and the other way round this would read a string not yet constructed.
const std::string kBatchTestOptions = kBatchOptions + " i";

// Joins the fixed names with those taken from the report format table, so a new file format there
// gets an option with a value without a change to kValueOptions. The constructor hands the result
// to the parser.
std::vector<std::string> ValueOptions()
{
    std::vector<std::string> options = kValueOptions;
    options.insert(options.end(), kSaveOptions.begin(), kSaveOptions.end());
    return options;
}

// Options whose value lands in a path buffer of 4096 bytes (and the save
// options); every other value option lands in a 260-byte buffer.
const char* const kPathOptions[] = {"batch_execute",        "validate_report",      "reports_dir",
                                    "server_export_config", "server_import_config", "test",
                                    "server_test",          "exclude_dir"};

// The options of the groups a command row names.
const char kConnectionOptions[] = "host port user password";
// The literals join into one string, so each piece but the last must end in a blank. Without it
// "batch" and "exclude_dir" would run together into one word and neither option would be accepted.
const char kSearchOptions[] =
    // The settings of the search.
    "perf scan_mode streams scanners max_set show_users batch "
    // The engine's own settings, which it reads from the options.
    "exclude_dir signature_type max_dup_set l "
    // The actions, the listing and the saved reports (with the save options
    // of the report format table).
    "execute_actions no_results load_users title label host compress";
// Shared by the rows of "test" and "server_test", so a word added here is taken by both commands.
const char kTestOptions[] = "single_test start_test stop_test i test_database";

// 1 when name is one of the blank-separated words of list.
bool IsListed(const char* list, const char* name)
{
    // A null list holds no words and gives false, which lets a command row without options of its
    // own carry a null pointer. An empty name matches nothing either, because a word of length 0
    // is skipped.
    const std::size_t length = std::strlen(name);
    for (const char* p = list; p && *p;) {
        while (*p == ' ')
            ++p;
        // The last word has no blank after it and runs to the end of the string. After trailing
        // blanks the word length is 0, p stays on the terminator and the loop ends.
        const char* end = std::strchr(p, ' ');
        std::size_t word = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        // The lengths are compared first, so that a prefix is no match: "l" has length 1 and does
        // not match "label" or "load_users", only the word "l" itself.
        if (word && word == length && std::strncmp(p, name, length) == 0)
            return true;
        p += word;
    }
    return false;
}

bool IsSaveOption(const char* name)
{
    // Unlike kSaveOptions, this walk keeps the formats that have no file, so that a search also
    // accepts a save option that is a plain flag. The batch door's options are not looked at;
    // those belong to the batch rows.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR))
        if (std::strcmp(f->reportOption, name) == 0 || (f->summaryOption && std::strcmp(f->summaryOption, name) == 0))
            return true;
    return false;
}

bool IsPathOption(const char* name)
{
    // Decides which length limit CheckOptionValues applies. An option whose value goes into a path
    // buffer but is missing from kPathOptions would be held to the shorter name limit and long
    // paths would be refused.
    for (const char* p : kPathOptions)
        if (std::strcmp(p, name) == 0)
            return true;
    for (const std::string& save : kSaveOptions)
        if (save == name)
            return true;
    return false;
}

} // namespace

SCA_Pelimor::SCA_Pelimor()
    // The default product of a new installation is the server product.
    : m_config(SPP_PRODUCT_SERVER), m_configUser(&m_config, &m_options), m_engine(&m_config, &m_configUser, &m_options)
{
    sca_set_record_text(m_toolName, "Pelimor");
    // The parser has to know the value options before Process reads the command line. An option it
    // does not know as such is a flag, and the word after it would not become its value.
    SetValueOptions(ValueOptions());
    // One directory per option, or several in one: all are left out.
    SetListOptions({SCA_ExcludeDirs::kOption});
    m_status = 1;
}

SCA_Pelimor::~SCA_Pelimor()
{
    m_freeArgs.Clear();
}

// Gives an empty string both for an option that is absent and for one without text, so callers can
// look at the first character without a null check. Use HasOption to tell the two cases apart.
const char* SCA_Pelimor::OptionText(const char* name)
{
    const char* text = m_options.GetFieldText(name);
    return text ? text : "";
}

// Tells only whether the option is in the store, with or without a value. Process relies on this
// to find the command, since commands such as -search are flags with no value.
int SCA_Pelimor::HasOption(const char* name)
{
    SCA_Field* field = nullptr;
    return m_options.GetFieldByName(name, &field) ? 1 : 0;
}

// Rewrites the typed names in the option store itself, so the checks and the command handlers that
// run later all read the converted form. The row is null when the line names no command, and then
// only the fixed list is converted.
void SCA_Pelimor::ReadTypedNames(const CommandRow* row)
{
    std::vector<const char*> names(std::begin(kNameOptions), std::end(kNameOptions));
    // A local search's -host is the host name its reports show; a server
    // command's is the address it connects to, taken as given.
    if (row && (row->takes & kTakesSearch))
        names.push_back("host");
    // An option that was not typed is left alone. Setting it could put a field into the store, and
    // the mere presence of a command's name there, such as "execute", is what selects that
    // command.
    for (const char* name : names)
        if (HasOption(name))
            m_options.SetField(name, SCA_ReadShownName(OptionText(name)).c_str());
}

// Checks the values in two passes, first the form of the number options, then the length of every
// value option. It stops at the first bad value, prints why and returns 0, so the handlers start
// with values that fit their buffers.
int SCA_Pelimor::CheckOptionValues()
{
    for (const NumberOption& n : kNumberOptions) {
        if (!HasOption(n.name))
            continue;
        // An option typed without its value, as in "-streams -perf LOW", has an empty text here
        // and is refused below with the same message as a malformed number.
        const char* text = OptionText(n.name);
        int ok;
        // The type of the variable picks the width to read: 70000 is too large for the 16 bits of
        // -port but fits the 32 bits of -max_set.
        if (n.bits == 16) {
            SCA_USHORT v;
            ok = m_options.GetField(n.name, &v);
        } else {
            SCA_ULONG v;
            ok = m_options.GetField(n.name, &v);
        }
        // The store also takes a signed value of the same width; a count
        // is never negative.
        if (!ok || !*text || text[0] == '-' || text[0] == '+') {
            std::printf("The value of -%s must be a decimal number from 0 to %s: \"%s\"\n", n.name,
                        n.bits == 16 ? "65535" : "4294967295", ConsoleText(text).c_str());
            return 0;
        }
    }
    for (SCA_Field* f = m_options.GetHead(); f; f = f->GetNext()) {
        // Flags carry no value that would be copied into a buffer, so they have no length limit.
        if (!IsValueOption(f->GetName()))
            continue;
        // One byte is left for the terminating zero: a path value may have 4095 bytes and any
        // other value 259.
        std::size_t limit = IsPathOption(f->GetName()) ? SCA_PATH_SIZE - 1 : SCA_NAME_SIZE - 1;
        // A value that is too long is refused instead of cut, since a shortened path or name could
        // mean a different file or command.
        if (f->GetValueLength() > limit) {
            std::printf("The value of -%s is too long: at most %zu bytes.\n", f->GetName(), limit);
            return 0;
        }
    }
    return 1;
}

// Refuses the whole run when any excluded directory cannot be used, because a search that went on
// would look into places the user asked to leave out. Without the option there is nothing to check
// and the result is 1.
int SCA_Pelimor::CheckExcludedDirs()
{
    if (!SCA_ExcludeDirs::HasOptionDirs(&m_options))
        return 1;
    std::vector<std::string> dirs;
    std::vector<SCA_ExcludeDirs::OptionProblem> problems;
    if (SCA_ExcludeDirs::ReadOptionDirs(&m_options, &dirs, &problems))
        return 1;
    bool blanks = false;
    // All problems are printed before the refusal, so the user can correct the whole list in one
    // go.
    for (const SCA_ExcludeDirs::OptionProblem& p : problems) {
        if (p.path.empty())
            std::printf("-exclude_dir names no directory.\n");
        else
            std::printf("-exclude_dir: %s - %s\n", ConsoleName(p.path.c_str()).c_str(), p.why);
        // Once a blank has been seen the flag stays set, so the hint on quoting is printed once
        // after the list, however many paths have blanks.
        blanks = blanks || p.path.find_first_of(" \t") != std::string::npos;
    }
    // The pieces of a split value may hold no blank although the value did: an unquoted /srv/My
    // Photos could be reported as /srv/My and Photos. The text of the option is therefore searched
    // as well, unless a blank was already found.
    for (SCA_Field* f = m_options.GetHead(); f && !blanks; f = f->GetNext())
        if (std::strcmp(f->GetName(), SCA_ExcludeDirs::kOption) == 0)
            blanks = std::strpbrk(OptionText(f->GetName()), " \t") != nullptr;
    if (blanks)
        std::printf("A directory whose name holds a blank is written in double quotes (\"/srv/My Photos\"), or "
                    "given alone as the value of an -exclude_dir of its own.\n");
    std::printf("Nothing was searched: the search would leave out fewer directories than asked.\n");
    return 0;
}

// Refuses options and words that the chosen command would otherwise ignore without a word.
// "-search -port 80" stops here, because the search row does not take the connection options and
// "port" is in none of its lists.
int SCA_Pelimor::CheckTakenOptions(const CommandRow* row, const CommandRow* table)
{
    // Accepts the command's own name, "debug" for every command, the row's own list, and then the
    // option groups that the bits in takes switch on.
    auto taken = [&](const char* name) {
        if (std::strcmp(name, row->name) == 0 || std::strcmp(name, "debug") == 0 || IsListed(row->options, name))
            return true;
        if ((row->takes & kTakesConnection) && IsListed(kConnectionOptions, name))
            return true;
        if ((row->takes & kTakesSearch) && (IsListed(kSearchOptions, name) || IsSaveOption(name)))
            return true;
        // The name of another command passes, so naming two commands is not refused here; the row
        // that comes first in the table is the one that runs. The loop ends at the row with a null
        // handler.
        for (const CommandRow* other = table; other->handler; ++other)
            if (std::strcmp(name, other->name) == 0)
                return true;
        return false;
    };
    // The first option that is not taken ends the check, so the message names one option even when
    // several are wrong.
    for (SCA_Field* f = m_options.GetHead(); f; f = f->GetNext()) {
        if (taken(f->GetName()))
            continue;
        std::printf("The command -%s does not take the option -%s: nothing was done.\n", row->name,
                    ConsoleName(f->GetName()).c_str());
        return 0;
    }
    // Guards against names typed without quotes. In "-server_delete_command Old Files" the value
    // is "Old" and "Files" is left over as a free word; going on would delete a command called
    // "Old" instead of the one meant.
    if (!(row->takes & kTakesFreeWords) && m_freeArgs.Count()) {
        std::printf("The command -%s takes no words beside its options, not \"%s\": nothing was done.\n", row->name,
                    ConsoleName(m_freeArgs.GetHead()->name).c_str());
        return 0;
    }
    return 1;
}

// Loads the product configuration first and the user configuration on top of it, and returns 1
// only when both are usable. A product configuration that fails ends the run, while a user
// configuration that is missing or unreadable is replaced by saved defaults.
int SCA_Pelimor::LoadConfiguration()
{
    // Passwords sealed with a key that is not here would be read empty and
    // written empty by the first save: nothing is done on them.
    std::string keyProblem;
    if (!SCA_DupSealedSecrets::CheckDataRoot(&keyProblem)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", keyProblem.c_str());
        return 0;
    }
    SCA_ULONG error = 0;
    // LoadConfig runs only when Init succeeded; both failures give the same message.
    if (!m_config.Init("pelmr", &error) || !m_config.LoadConfig(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to load product configuration.");
        return 0;
    }
    // Checked before the user configuration is set up, since that is initialised from the product
    // configuration and its defaults are made from it too.
    SCA_ULONG type = m_config.GetProductType();
    if (type != SPP_PRODUCT_DESKTOP && type != SPP_PRODUCT_SERVER && type != SPP_PRODUCT_SERVER_ENTERPRISE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Product configuration file is invalid.");
        return 0;
    }
    if (!m_configUser.Init(&m_config, nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to load user configuration file.");
        return 0;
    }
    SCA_ULONG loadError = 0;
    if (m_configUser.LoadConfig(&m_config, &loadError))
        return 1;
    const char* path = m_configUser.GetConfigFileName();
    // Counts as a first run only when the load reports "not found" and no file is at the path. Any
    // other combination takes the branch below, so a file that exists is not overwritten before it
    // has been kept aside.
    bool missing = loadError == SCA_CFG_ERR_NOT_FOUND && access(path, F_OK) != 0;
    if (!missing) {
        // A file that could not be used is kept for its owner before the
        // defaults take its place (a damaged one the file layer has already
        // moved aside), under a name no earlier copy holds.
        std::string aside;
        // Nothing may be left at the path when the damaged file was moved aside during the load.
        // There is then nothing to keep, and only the warning is printed.
        if (access(path, F_OK) == 0) {
            // When the old file cannot be kept, the run stops here. Going on would let SaveConfig
            // write the defaults over the only copy of the user's settings.
            if (!SCA_ConfigObj::KeepAside(path, 1, &aside)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_Pelimor::LoadConfig: cannot keep %s aside: %s", path,
                           std::strerror(errno));
                SCA_REPORT(SCA_LEVEL_ERROR, "Unable to reset user configuration file.");
                return 0;
            }
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_Pelimor::LoadConfig: Configuration file %s cannot be read; kept as %s",
                       path, aside.c_str());
        }
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "User configuration file is corrupted.\nReseting the current user profile to the default "
                   "configuration.");
    }
    // A first run makes the user configuration quietly.
    SCA_ULONG saveError = 0;
    // Init is repeated because the failed load may already have changed the object. The three
    // steps are chained, so the defaults reach the disk only after they have been built in full.
    if (!m_configUser.Init(&m_config, nullptr) || !m_configUser.InitDefConfig(&m_config) ||
        !m_configUser.SaveConfig(&saveError)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to reset user configuration file.");
        return 0;
    }
    return 1;
}

// The order of the rows matters: Process runs the first row whose name is among the options,
// whatever order they were typed in, so "-v -help" runs help. The last row, with a null handler,
// ends every walk over the table.
const SCA_Pelimor::CommandRow* SCA_Pelimor::GetCommandTable()
{
    // Each command with what it takes besides its own option (CommandRow).
    constexpr unsigned kConnect = kTakesConnection;
    // The searches take loose words as well as their options, so a word left over on their command
    // line is not refused by CheckTakenOptions.
    constexpr unsigned kSearch = kTakesSearch | kTakesFreeWords;
    // Built once, on the first call. The two batch rows point into kBatchOptions and
    // kBatchTestOptions, which are constant and live as long as the program, so the pointers stay
    // valid; they must be initialised before that first call.
    static const CommandRow kTable[] = {
        {"search", &SCA_Pelimor::Search, kSearch, "server network dir"},
        {"execute", &SCA_Pelimor::Execute, kSearch, "server network"},
        {"batch_execute", &SCA_Pelimor::BatchExecute, kSearch, nullptr},
        {"validate_report", &SCA_Pelimor::ValidateReport, 0, nullptr},
        {"test", &SCA_Pelimor::Test, 0, kTestOptions},
        {"show_commands", &SCA_Pelimor::ShowCommands, 0, nullptr},
        {"check_updates", &SCA_Pelimor::CheckUpdates, 0, nullptr},
        {"help", &SCA_Pelimor::Help, 0, nullptr},
        {"v", &SCA_Pelimor::Version, 0, nullptr},
        {"server_about", &SCA_Pelimor::ServerAbout, kConnect, nullptr},
        {"server_status", &SCA_Pelimor::ServerStatus, kConnect, nullptr},
        {"server_debug_log", &SCA_Pelimor::ServerDebugLog, kConnect, nullptr},
        {"server_clear_debug_log", &SCA_Pelimor::ServerClearDebugLog, kConnect, nullptr},
        {"server_show_commands", &SCA_Pelimor::ServerShowCommands, kConnect, nullptr},
        {"server_add_command", &SCA_Pelimor::ServerAddCommand, kConnect | kTakesFreeWords, nullptr},
        {"server_command_status", &SCA_Pelimor::ServerCommandStatus, kConnect, nullptr},
        {"server_command_debug_status", &SCA_Pelimor::ServerCommandDebugStatus, kConnect, nullptr},
        {"server_command_errors", &SCA_Pelimor::ServerCommandErrors, kConnect, nullptr},
        {"server_start_command", &SCA_Pelimor::ServerStartCommand, kConnect, "active"},
        {"server_start_all_commands", &SCA_Pelimor::ServerStartAllCommands, kConnect, "active"},
        {"server_pause_command", &SCA_Pelimor::ServerPauseCommand, kConnect, nullptr},
        {"server_resume_command", &SCA_Pelimor::ServerResumeCommand, kConnect, nullptr},
        {"server_stop_command", &SCA_Pelimor::ServerStopCommand, kConnect, nullptr},
        {"server_stop_all_commands", &SCA_Pelimor::ServerStopAllCommands, kConnect, nullptr},
        {"server_execute_command", &SCA_Pelimor::ServerExecuteCommand, kConnect, nullptr},
        {"server_delete_command", &SCA_Pelimor::ServerDeleteCommand, kConnect, nullptr},
        {"server_delete_all_commands", &SCA_Pelimor::ServerDeleteAllCommands, kConnect, nullptr},
        {"server_export_reports", &SCA_Pelimor::ServerExportReports, kConnect, "reports_dir mode"},
        {"server_import_reports", &SCA_Pelimor::ServerImportReports, kConnect, "reports_dir mode"},
        {"server_show_reports", &SCA_Pelimor::ServerShowReports, kConnect, nullptr},
        {"server_archive_old_reports", &SCA_Pelimor::ServerArchiveOldReports, kConnect, "reports_dir"},
        {"server_archive_all_reports", &SCA_Pelimor::ServerArchiveAllReports, kConnect, "reports_dir"},
        {"server_delete_old_reports", &SCA_Pelimor::ServerDeleteOldReports, kConnect, nullptr},
        {"server_delete_all_reports", &SCA_Pelimor::ServerDeleteAllReports, kConnect, nullptr},
        {"server_delete_report", &SCA_Pelimor::ServerDeleteReport, kConnect, "id"},
        {"server_analyze_hosts", &SCA_Pelimor::ServerAnalyzeHosts, kConnect, "save_pdf_report"},
        {"server_analyze_users", &SCA_Pelimor::ServerAnalyzeUsers, kConnect, "save_pdf_report"},
        {"server_map_network_share", &SCA_Pelimor::ServerMapNetworkShare, kConnect,
         "share_name drive_letter share_user share_password"},
        {"server_batch_search", &SCA_Pelimor::ServerBatchSearch, kConnect, kBatchOptions.c_str()},
        {"server_batch_search_test", &SCA_Pelimor::ServerBatchSearchTest, kConnect, kBatchTestOptions.c_str()},
        {"server_export_config", &SCA_Pelimor::ServerExportConfig, kConnect, nullptr},
        {"server_import_config", &SCA_Pelimor::ServerImportConfig, kConnect, nullptr},
        {"server_show_users", &SCA_Pelimor::ServerShowUsers, kConnect, nullptr},
        {"server_add_user", &SCA_Pelimor::ServerAddUser, kConnect, "user_name user_password"},
        {"server_delete_user", &SCA_Pelimor::ServerDeleteUser, kConnect, "user_name"},
        {"server_delete_all_users", &SCA_Pelimor::ServerDeleteAllUsers, kConnect, nullptr},
        {"server_test", &SCA_Pelimor::ServerTest, kConnect, kTestOptions},
        {"", nullptr, 0, nullptr},
    };
    return kTable;
}

// Runs one command line from parsing to the handler and returns the handler's result, or 0 when a
// step before it fails. The checks come before LoadConfiguration, which can move or write
// configuration files, so a line that is refused leaves those files as they were.
int SCA_Pelimor::Process(int argc, char** argv)
{
    const CommandRow* const kTable = GetCommandTable();

    std::printf("\nPelimor Version %s (%s)\n\n", SPP_PRODUCT_VERSION, __DATE__);
    int parsed = ParseCommandLine(argc, argv, &m_freeArgs);
    // Has to follow the parsing, which still needs the arguments, and comes before the test of its
    // result, so that passwords are wiped from argv even when the line could not be parsed.
    WipeSecretArguments(argc, argv);
    if (!parsed) {
        ShowUsage();
        return 0;
    }
    // Finds the row that the dispatch loop at the end will run, so that the checks apply to that
    // very command. Without any command it stops on the end row, whose handler is null.
    const CommandRow* named = kTable;
    while (named->handler && !HasOption(named->name))
        ++named;
    // Done before the values are checked, so that the length limits apply to the names as they
    // will be used and not to their typed form.
    ReadTypedNames(named->handler ? named : nullptr);
    if (!CheckOptionValues())
        return 0;
    if (named->handler && !CheckTakenOptions(named, kTable))
        return 0;
    if (!CheckExcludedDirs())
        return 0;
    // Every command, -help and -v included, reaches its handler with a loaded configuration.
    if (!LoadConfiguration())
        return 0;
    m_debugLevel = 0;
    // The result is not tested: a value that is no number was already refused by
    // CheckOptionValues, and without the option the level is meant to be the 0 set above.
    m_options.GetField("debug", &m_debugLevel);

    for (const CommandRow* row = kTable; row->handler; ++row) {
        if (HasOption(row->name)) {
            // Set before the call, because NotBuilt prints this name and receives no argument that
            // tells it which command was asked for.
            m_currentCommand = row->name;
            return (this->*row->handler)();
        }
    }
    std::printf("Invalid Command Line\n\n");
    ShowUsage();
    return 0;
}

// Shared answer for commands that this build does not carry out. It returns 0, so the run counts
// as failed, and it relies on Process having set m_currentCommand.
int SCA_Pelimor::NotBuilt()
{
    std::printf("The command -%s is not available in this version of pelimor.\n", m_currentCommand);
    return 0;
}

int SCA_Pelimor::Help()
{
    return ShowUsage();
}

// Prints nothing itself, because Process has already written the version line that opens every
// run.
int SCA_Pelimor::Version()
{
    return 1;
}

// Returns 1 so that -help counts as a success. After a bad command line Process ignores this
// result and returns 0 itself.
int SCA_Pelimor::ShowUsage()
{
    // Written by hand and not made from the command table or the report format table, so a new
    // command or save option needs its lines added here as well.
    static const char* const kLines[] = {
        "\nCommand Line Syntax:\n\n\n",
        "pelimor -execute <Command Name>\n\n",
        "\tExecutes the specified duplicate files search command.\n\n\n",
        "pelimor -search -dir <Directory 1> ... [Directory X]\n\n",
        "\tSearches duplicate files in the specified disks, directories or network shares.\n\n\n",
        "pelimor -search -server <HostName1;HostName2;HostNameX>\n\n",
        "\tSearches duplicate files in all network shares in the specified servers and/or NAS storage devices.\n\n\n",
        "pelimor -search -network\n\n",
        "\tSearches duplicate files in all network shares in all servers and/or NAS storage devices on the "
        "network.\n\n\n",
        "\nPelimor Server Commands:\n\n\n",
        "pelimor -server_show_commands\n\n",
        "\tShows duplicate files search commands configured in Pelimor Server.\n\n",
        "pelimor -server_start_command <Command Name> [ -active ]\n\n",
        "\tStarts the specified duplicate files search command.\n\n",
        "pelimor -server_start_all_commands [ -active ]\n\n",
        "\tStarts all duplicate files search commands.\n\n",
        "pelimor -server_stop_command <Command Name>\n\n",
        "\tStops the specified duplicate files search command.\n\n",
        "pelimor -server_stop_all_commands\n\n",
        "\tStops all duplicate files search commands.\n\n",
        "pelimor -server_command_status <Command Name>\n\n",
        "\tShows the current status of a duplicate files search command.\n\n",
        "pelimor -server_command_errors <Command Name>\n\n",
        "\tShows process errors for a duplicate files search command.\n\n",
        "pelimor -server_delete_command <Command Name>\n\n",
        "\tDeletes the specified duplicate files search command.\n\n",
        "pelimor -server_delete_all_commands\n\n",
        "\tDeletes all duplicate files search commands.\n\n",
        "pelimor -server_show_reports\n\n",
        "\tShows duplicate files reports saved in the Pelimor reports database.\n\n",
        "pelimor -server_export_reports -reports_dir <Directory>\n\n",
        "\tExports duplicate files reports to the specified directory.\n\n",
        "pelimor -server_import_reports -reports_dir <Directory>\n\n",
        "\tImports duplicate files reports from the specified directory.\n\n",
        "pelimor -server_archive_old_reports -reports_dir <Directory>\n\n",
        "\tArchives old duplicate files reports to the specified directory.\n\n",
        "pelimor -server_archive_all_reports -reports_dir <Directory>\n\n",
        "\tArchives all duplicate files reports to the specified directory.\n\n",
        "pelimor -server_delete_old_reports\n\n",
        "\tDeletes old duplicate files reports from the Pelimor reports database.\n\n",
        "pelimor -server_delete_all_reports\n\n",
        "\tDeletes all duplicate files reports from the Pelimor reports database.\n\n",
        "pelimor -server_delete_report -id <Report Id>\n\n",
        "\tDeletes the specified duplicate files report from the Pelimor reports database.\n\n",
        "pelimor -server_analyze_hosts [ -save_pdf_report <File Name> ]\n\n",
        "\tShows the number of duplicate files per host.\n\n",
        "pelimor -server_batch_search -command <Command Name> -server <Server1;Server2;ServerX>\n\n",
        "\tPerforms batch duplicate files search operation.\n\n",
        "pelimor -server_map_network_share -drive_letter <Drive Letter> -share_name <Share Name> -share_user <User "
        "Name> -share_password <Password>\n\n",
        "\tMaps a network share for the Pelimor service.\n\n\n",
        "pelimor -server_status\n\n",
        "\tShows the current Pelimor Server status.\n\n",
        "pelimor -server_debug_log\n\n",
        "\tShows the Pelimor Server debug log.\n\n",
        "pelimor -server_export_config <File Name>\n\n",
        "\tExports the Pelimor Server configuration to the specified file.\n\n\n",
        "pelimor -server_import_config <File Name>\n\n",
        "\tImports the Pelimor Server configuration from the specified file.\n\n\n",
        "\nMiscellaneous Commands:\n\n\n",
        "pelimor -help\n\n",
        "\tShows the command line usage information.\n\n\n",
        "pelimor -v\n\n",
        "\tShows the major version, minor version and revision.\n\n",
        "\nOptional arguments:\n\n",
        "\t-save_html_summary [ File Name ]\n\n",
        "\tSaves an HTML summary report to the specified file.\n\n",
        "\t-save_html_report [ File Name ]\n\n",
        "\tSaves an HTML report to the specified file.\n\n",
        "\t-save_pdf_summary [ File Name ]\n\n",
        "\tSaves a PDF summary report to the specified file.\n\n",
        "\t-save_pdf_report [ File Name ]\n\n",
        "\tSaves a PDF report to the specified file.\n\n",
        "\t-save_excel_summary [ File Name ]\n\n",
        "\tSaves an Excel summary report to the specified file.\n\n",
        "\t-save_excel_report [ File Name ]\n\n",
        "\tSaves an Excel report to the specified file.\n\n",
        "\t-save_text_summary [ File Name ]\n\n",
        "\tSaves a text summary report to the specified file.\n\n",
        "\t-save_text_report [ File Name ]\n\n",
        "\tSaves a text report to the specified file.\n\n",
        "\t-save_csv_summary [ File Name ]\n\n",
        "\tSaves a CSV summary report to the specified file.\n\n",
        "\t-save_csv_report [ File Name ]\n\n",
        "\tSaves a CSV report to the specified file.\n\n",
        "\t-save_json_summary [ File Name ]\n\n",
        "\tSaves a JSON summary report to the specified file.\n\n",
        "\t-save_json_report [ File Name ]\n\n",
        "\tSaves a JSON report to the specified file.\n\n",
        "\t-save_xml_summary [ File Name ]\n\n",
        "\tSaves an XML summary report to the specified file.\n\n",
        "\t-save_xml_report [ File Name ]\n\n",
        "\tSaves an XML report to the specified file.\n\n",
        "\t-save_report [ File or Directory Name ]\n\n",
        "\tSaves a report to the Pelimor native report format.\n\n",
        "\t-save_to_database\n\n",
        "\tSaves detected duplicate files to the specified SQL database.\n\n",
        "\t-show_users\n\n",
        "\tEnables processing and display of duplicate files user names.\n\n",
        "\t-batch\n\n",
        "\tEnables the batch duplicate files search mode and generates\n",
        "\tan individual report for each processed disk or network share.\n\n",
        "\t-title <Report Title>\n\n",
        "\tSets a custom report title.\n\n",
        "\t-label <Report Label>\n\n",
        "\tSets a custom report label.\n\n",
        "\t-compress\n\n",
        "\tInstructs to export a GZ compressed report file.\n\n",
        "\t-max_set <Max Duplicate File Sets>\n\n",
        "\tSpecifies the maximum number of duplicate file sets (default is 10,000).\n\n",
        "\t-streams <1 ... 16>\n\n",
        "\tSpecifies the number of duplicate files detection threads.\n\n",
        "\t-scanners <1 ... 16>\n\n",
        "\tSpecifies the maximum number of dir scan threads.\n\n",
        "\t-max_dup_set <Max Duplicate File Sets>\n\n",
        "\tKeeps only that many duplicate file sets, those that take the most disk space.\n\n",
        "\t-exclude_dir <\"Directory 1 ... Directory X\">\n\n",
        "\tExcludes the blank-separated directories in place of the command's exclusions.\n\n",
        "\t-signature_type <MD5 | SHA1 | SHA256 | SHA512 | BLAKE2S | BLAKE2B>\n\n",
        "\tSpecifies the signature that tells duplicate files.\n\n",
        "\t-l <Bytes>\n\n",
        "\tSpecifies the bytes of each file's start and end its CRC reads (default is 1024).\n\n",
        "\t-perf <FULL | MEDIUM | LOW>\n\n",
        "\tFULL\t- Full-speed duplicate files detection\n",
        "\tMEDIUM\t- Medium-speed duplicate files detection\n",
        "\tLOW\t- Low-speed duplicate files detection\n\n",
    };
    // Each line is passed as an argument and not as the format, so a percent sign in the text
    // would be printed as it stands.
    for (const char* line : kLines)
        std::printf("%s", line);
    return 1;
}
