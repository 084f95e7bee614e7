// Where the lines of a multi-report summary go: a temporary file beside the
// target, made with an exclusive create, that replaces the target only when
// the writer commits it. A writer that fails or is destroyed before it
// commits leaves nothing behind and never touches an existing target.
#pragma once

#include "SCA_Types.h"

#include <string>

class SCA_DupSummaryOutput {
public:
    SCA_DupSummaryOutput() = default;
    ~SCA_DupSummaryOutput() { Discard(); }
    SCA_DupSummaryOutput(const SCA_DupSummaryOutput&) = delete;
    SCA_DupSummaryOutput& operator=(const SCA_DupSummaryOutput&) = delete;

    // Starts the document for target. A target that exists and is not a
    // regular file (a link, a directory) or may not be written is refused.
    // 1, or 0 with an errno value in *error.
    int Open(const char* target, SCA_ULONG* error);
    int IsOpen() const { return m_fd >= 0; }
    // The UTF-8 byte-order mark at the start of the document.
    int AddHeaderUtf8();
    // One line and its "\n". 1, or 0 once a write failed.
    int WriteLine(const std::string& text);
    // Writes what is buffered and renames the document over the target.
    int Commit(SCA_ULONG* error);
    // Drops the document; the target stays as it was.
    void Discard();

private:
    int Flush();

    int m_fd = -1;
    int m_failed = 0;
    std::string m_temp;
    std::string m_target;
    std::string m_buffer;
};
