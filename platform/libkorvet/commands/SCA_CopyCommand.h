// A command that copies (or moves) its inputs into a destination directory.
#pragma once

#include "SPP_Command.h"

class SCA_SearchRuleIo;

// Bits of CopyMetaData with their own accessors.
constexpr SCA_ULONG SCA_COPY_SHOW_PROGRESS = 0x40;
constexpr SCA_ULONG SCA_COPY_VERIFY = 0x80;
constexpr SCA_ULONG SCA_COPY_COMPRESSED = 0x400;
// Metadata that only an administrator may copy.
constexpr SCA_ULONG SCA_COPY_ADMIN_BITS = 0x2 | 0x8 | 0x20;

// A holder of settings: the inline setters store what they are given without a range check, so a
// caller has to pass values that make sense together.
class SCA_CopyCommand : public SPP_Command {
public:
    explicit SCA_CopyCommand(SPP_ConfigUser* user = nullptr);

    int IsMove() const { return m_move; }
    void SetMove(int v) { m_move = v; }
    SCA_ULONG GetMaxScanThreads() const { return m_maxScanThreads; }
    void SetMaxScanThreads(SCA_ULONG v) { m_maxScanThreads = v; }
    SCA_ULONG GetStreamCount() const { return m_streamCount; }
    void SetStreamCount(SCA_ULONG v) { m_streamCount = v; }
    SCA_ULONG GetOverwriteMode() const { return m_overwriteMode; }
    void SetOverwriteMode(SCA_ULONG v) { m_overwriteMode = v; }
    SCA_ULONG GetNamingMode() const { return m_namingMode; }
    void SetNamingMode(SCA_ULONG v) { m_namingMode = v; }
    SCA_ULONG GetBlockDelay() override { return m_blockDelay; }
    // SetPerfMode overwrites this delay and the file delay, so a custom delay has to be set after
    // the mode, not before it.
    void SetBlockDelay(SCA_ULONG v) { m_blockDelay = v; }
    SCA_ULONG GetFileDelay() override { return m_fileDelay; }
    void SetFileDelay(SCA_ULONG v) { m_fileDelay = v; }
    SCA_ULONG GetPerfMode() override { return m_perfMode; }
    // Stores the mode and sets both delays from it.
    void SetPerfMode(SCA_ULONG mode) override;
    SCA_ULONG GetCopyMetaData() const { return m_copyMetaData; }
    // Replaces the whole word: the progress, verify and compressed bits are lost unless v carries
    // them. AddMetaDataFlags keeps the bits already set.
    void SetCopyMetaData(SCA_ULONG v) { m_copyMetaData = v; }
    void AddMetaDataFlags(SCA_ULONG bits) { m_copyMetaData |= bits; }
    // Gives the masked bit, 0x40 or 0, so compare it with zero and not with 1. GetVerify and
    // IsCompressedCopy likewise give 0x80 and 0x400.
    SCA_ULONG GetShowProgress() const { return m_copyMetaData & SCA_COPY_SHOW_PROGRESS; }
    void SetShowProgress(int on) { SetBit(SCA_COPY_SHOW_PROGRESS, on); }
    SCA_ULONG GetVerify() const { return m_copyMetaData & SCA_COPY_VERIFY; }
    void SetVerify(int on) { SetBit(SCA_COPY_VERIFY, on); }
    SCA_ULONG IsCompressedCopy() const { return m_copyMetaData & SCA_COPY_COMPRESSED; }
    void SetCompressedCopy(int on) { SetBit(SCA_COPY_COMPRESSED, on); }
    // The mask is 0x2A: flags of 0x48 share bit 0x8 with it and give 1, flags of 0x440 share none
    // and give 0.
    int AreAdminPrivilegesRequired() const { return (m_copyMetaData & SCA_COPY_ADMIN_BITS) ? 1 : 0; }
    SCA_ULONG GetCopyMode() const { return m_copyMode; }
    void SetCopyMode(SCA_ULONG v) { m_copyMode = v; }
    SCA_ULONG GetVerifyMode() const { return m_verifyMode; }
    // Independent of the verify bit in CopyMetaData: setting one does not change the other.
    void SetVerifyMode(SCA_ULONG v) { m_verifyMode = v; }
    SCA_ULONG GetRetryCount() const { return m_retryCount; }
    void SetRetryCount(SCA_ULONG v) { m_retryCount = v; }
    SCA_ULONG GetRetryDelay() const { return m_retryDelay; }
    void SetRetryDelay(SCA_ULONG v) { m_retryDelay = v; }
    SCA_ULONG GetBufferSize() const { return m_bufferSize; }
    void SetBufferSize(SCA_ULONG v) { m_bufferSize = v; }
    SCA_ULONG GetBufferAlignment() const { return m_bufferAlignment; }
    void SetBufferAlignment(SCA_ULONG v) { m_bufferAlignment = v; }
    // Hands out the command's own list, so a change made through the pointer shows in the counts
    // and in what Serialize writes. The pointer must not outlive the command.
    SCA_List<SCA_ULONG>* GetInputs() { return &m_inputs; }
    const char* GetDestDir() const { return m_destDir; }
    void SetDestDir(const char* text);

    // Counts inputs of type 0 into the first and all others into the
    // second; 1.
    int GetInputCounts(SCA_ULONG* dirs, SCA_ULONG* others) const;
    // Appends a directory input (type 0).
    int AddInputDir(const char* path) { return path ? m_inputs.AddItemToTail(0u, path) : 0; }

    int Serialize(SCA_ConfigObj* obj) override;
    // Reads the mode and both delays from their own keys without going through SetPerfMode, so
    // delays set by hand are not replaced by those of the mode.
    int Deserialize(SCA_ConfigObj* obj) override;

private:
    // Touches one bit and leaves the others: with 0xC0 stored, switching off 0x80 leaves 0x40. Any
    // nonzero value of on sets the bit.
    void SetBit(SCA_ULONG bit, int on) { m_copyMetaData = on ? (m_copyMetaData | bit) : (m_copyMetaData & ~bit); }
    int Exchange(SCA_SearchRuleIo& io);

    int m_move = 0;
    SCA_ULONG m_maxScanThreads = 0;
    SCA_ULONG m_streamCount = 0;
    SCA_ULONG m_overwriteMode = 0;
    SCA_ULONG m_namingMode = 0;
    SCA_ULONG m_blockDelay = 0;
    SCA_ULONG m_fileDelay = 0;
    SCA_ULONG m_perfMode = 0;
    // Holds the metadata choices and the progress, verify and compressed switches in one word, so
    // they are saved under the single key CopyMetaData.
    SCA_ULONG m_copyMetaData = 0;
    SCA_ULONG m_copyMode = 0;
    SCA_ULONG m_verifyMode = 0;
    SCA_ULONG m_retryCount = 0;
    SCA_ULONG m_retryDelay = 0;
    SCA_ULONG m_bufferSize = 0;
    SCA_ULONG m_bufferAlignment = 0;
    SCA_List<SCA_ULONG> m_inputs;
    // Has no initializer, unlike the number fields; the constructor writes the terminator that
    // makes it an empty string.
    char m_destDir[SCA_PATH_SIZE];
};
