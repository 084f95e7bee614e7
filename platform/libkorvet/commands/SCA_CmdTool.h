// Base of the console tools: the command-line parse into an option object and
// a list of free words, and the waits and printouts every tool needs around a
// long-running process.
//
// Parse rule: an argument that begins with "-" (or "--") is an option, named
// without its dashes. An option the tool lists as taking a value takes the
// next argument as its value unless that argument begins with "-" itself;
// every other option is a flag and never takes one. Other arguments are free
// words, kept in command-line order. An option given twice keeps its last
// value, except one the tool lists as a list option: each of its values is a
// field of its own, in command-line order.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_Object.h"

#include <string>
#include <vector>

class SCA_ProcessLog;
class SPP_ProcManager;

class SCA_CmdTool : public SCA_Object {
public:
    SCA_CmdTool();
    ~SCA_CmdTool() override;

    void Destroy() override { delete this; }

    // Fills the option object and appends the free words to freeArgs (item
    // names; element 0). 0 when an argument is missing (a null pointer).
    virtual int ParseCommandLine(int argc, char** argv, SCA_List<SCA_ULONG>* freeArgs);
    // The same, the free words dropped.
    virtual int ParseCommandLine(int argc, char** argv);
    virtual int Process(int argc, char** argv) = 0;

    const char* GetToolName() const { return m_toolName; }
    SCA_ConfigObj* GetOptions() { return &m_options; }

    // Names of the options that take the following argument as their value.
    void SetValueOptions(const std::vector<std::string>& names) { m_valueOptions = names; }
    int IsValueOption(const char* name) const;
    // Names of the value options that may be given several times.
    void SetListOptions(const std::vector<std::string>& names) { m_listOptions = names; }
    int IsListOption(const char* name) const;

    // Waits until the process's run has ended, then finishes it with
    // StopProcess(0). Ctrl-C or SIGTERM while it runs cancels the run
    // (StopProcess(1)): a worker stops after the item in hand. 1 when the
    // run completed (with or without errors or changes), 0 when it failed,
    // was canceled or aborted; the status text is printed then. While it
    // waits, a terminal on standard error shows the run's figures on one
    // line (see ProgressLine in the source); nothing else is printed there.
    static int DoProcess(SPP_ProcManager* process);
    // Prints each field of a results object as "name - value", the values
    // made safe for a terminal.
    static int ShowResults(SCA_ConfigObj* results);
    // Prints the operations of a process log that hold an error.
    static int ShowProcessErrors(SCA_ProcessLog* log);
    // Short text of a command status code: "Error", "Ready", "Idle",
    // "Active", "Paused", "Pending" (queued), "Canceled" or "INV".
    static const char* GetStatusDescription(SCA_ULONG status);

    // A text as it may go to a terminal: ill-formed UTF-8 as U+FFFD, control
    // characters as escapes ("\n", "\x1b" ...), so that a file name cannot
    // move the cursor or end a line.
    static std::string ConsoleText(const char* text);
    // A name (a file, a directory, a command, a job) as every window and
    // message shows it (SCA_ShownName): a byte that is not UTF-8 as "\xNN"
    // and a backslash doubled, so that two names never read alike.
    static std::string ConsoleName(const char* name);

protected:
    char m_toolName[SCA_NAME_SIZE];
    SCA_ConfigObj m_options{"Params"};

private:
    std::vector<std::string> m_valueOptions;
    std::vector<std::string> m_listOptions;

    SCA_CmdTool(const SCA_CmdTool&) = delete;
    SCA_CmdTool& operator=(const SCA_CmdTool&) = delete;
};
