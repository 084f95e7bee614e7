// The report's description at the end of a search, taken from the engine
// and the command it ran.
#include "SCA_DupReport.h"

#include "SCA_DupCommand.h"
#include "SCA_DupManager.h"
#include "SCA_Owner.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kAutoSelectHost = "AUTO-SELECT";

// 64-bit FNV-1a, continued from a running value.
SCA_UINT64 Fnv1a(SCA_UINT64 hash, const void* data, std::size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

SCA_UINT64 Fnv1a(SCA_UINT64 hash, const char* text)
{
    // The terminator goes in too, so that "ab"+"c" and "a"+"bc" differ.
    return Fnv1a(hash, text ? text : "", std::strlen(text ? text : "") + 1);
}

constexpr SCA_UINT64 kFnvBasis = 0xCBF29CE484222325ULL;

SCA_UINT64 HashInputs(SCA_UINT64 hash, SCA_List<SCA_ULONG>* inputs)
{
    for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
        hash = Fnv1a(hash, &item.element, sizeof(item.element));
        hash = Fnv1a(hash, item.name);
    }
    return hash;
}

// The server part of a share path ("//host/share" or "\\host\share"), or ""
// for any other path.
std::string ServerOf(const char* path)
{
    if (!path || !SCA_DupCommand::IsSharePath(path))
        return {};
    const char* start = path + 2;
    std::size_t length = std::strcspn(start, "/\\");
    if (length >= SCA_NAME_SIZE)
        length = SCA_NAME_SIZE - 1;
    return std::string(start, length);
}

} // namespace

int SCA_DupReport::UpdateResults(SCA_DupManager* engine, SCA_DupCommand* command)
{
    if (!engine || !command)
        return 0;
    m_inputs.Clear();
    SetMoment(SCA_GetAbsTime());
    SetReportTitle(command->GetReportTitle());
    SetCommandName(command->GetName());
    SetLabel(command->GetName());
    char text[SCA_PATH_SIZE];

    m_startTime = engine->GetStartTime();
    m_stopTime = engine->GetStopTime();
    m_filesPerSec = engine->GetFilesPerSec();
    m_errorCount = engine->GetProcessLog()->GetErrorCount();
    m_processStatus = engine->GetProcessStatus();
    SetStatusString(engine->GetStatusString());

    m_excludedDirs = engine->GetExcludedDirs();
    m_excludedFiles = engine->GetExcludedFiles();
    m_excludedSpace = engine->GetExcludedSpace();

    if (std::strcmp(command->GetHostName(), kAutoSelectHost) == 0) {
        std::vector<std::string> servers;
        for (SCA_ListItem<SCA_ULONG>& item : *command->GetInputs()) {
            std::string server = ServerOf(item.name);
            if (!server.empty() && std::find(servers.begin(), servers.end(), server) == servers.end())
                servers.push_back(server);
        }
        if (servers.empty()) {
            if (!SCA_GetHostName(text, sizeof(text)))
                text[0] = 0;
            SetHostName(text);
        } else if (servers.size() == 1) {
            SetHostName(servers[0].c_str());
        } else {
            std::snprintf(text, sizeof(text), "%s (+%lu)", servers[0].c_str(),
                          static_cast<unsigned long>(servers.size() - 1));
            SetHostName(text);
        }
    } else {
        SetHostName(command->GetHostName());
    }

    if (!SCA_GetUserName(text, sizeof(text)))
        text[0] = 0;
    SetUserName(text);

    // The report knows its inputs by their canonical form: the signature
    // built from them then matches every report of the same directories,
    // and only those, whatever folder the search was started from.
    for (SCA_ListItem<SCA_ULONG>& item : *command->GetInputs()) {
        std::string input = SCA_DupCommand::CanonicalInput(item.name);
        if (!input.empty() && !SPP_Command::IsInputExists(&m_inputs, item.element, input.c_str()))
            m_inputs.AddItemToTail(item.element, input.c_str());
    }

    // The input description lists the inputs, shortened to 128 characters;
    // the input signature tells whether two reports scanned the same inputs.
    std::string joined;
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs) {
        if (!joined.empty())
            joined += ", ";
        joined += item.name ? item.name : "";
    }
    SCA_BuildShortName(joined.c_str(), 128, text, sizeof(text));
    SetInputDescription(text);
    std::snprintf(text, sizeof(text), "%016" PRIX64, HashInputs(kFnvBasis, &m_inputs));
    SetInputSignature(text);

    SCA_UINT64 id = Fnv1a(kFnvBasis, &m_absTime, sizeof(m_absTime));
    SCA_ULONG type = SCA_DUP_REPORT_TYPE;
    id = Fnv1a(id, &type, sizeof(type));
    id = Fnv1a(id, m_hostName);
    id = Fnv1a(id, m_userName);
    id = Fnv1a(id, command->GetName());
    id = HashInputs(id, &m_inputs);
    std::snprintf(text, SCA_DATE_SIZE, "%016" PRIX64 "-%016" PRIX64, m_absTime, id);
    SetGlobalId(text);

    m_showUsers = command->GetShowUsers();
    // The engine's type: a settings override may have replaced the
    // command's, and the sets' signatures are of the engine's type.
    m_signatureType = engine->GetSigType();
    return UpdateResults();
}
