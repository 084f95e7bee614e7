/*
 * Matches files by their bytes, given either as a hexadecimal pattern or as a caseless text. The
 * rule keeps the text as entered; Init turns it into m_bytes and m_length, and Evaluate hands
 * those to the sca_rule helpers that read the file, anchored as the operator asks. Code that
 * replaces the text must call Invalidate, because Evaluate relies on EnsurePrepared for bytes that
 * fit it. A pattern that yields no bytes leaves m_length at 0, and the rule then matches no file,
 * even under a negated operator.
 */
#include "SCA_SearchRuleContent.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>
#include <cstring>

namespace {

// Gives 0 to 15, or -1 for any other character. The terminating zero is among those, which stops
// ParseHex at the end of its text.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

SCA_SearchRuleContent::SCA_SearchRuleContent(SCA_ULONG type) : SCA_SearchRule(type)
{
    m_pattern[0] = 0;
}

void SCA_SearchRuleContent::SetPattern(const char* text)
{
    sca_set_record_text(m_pattern, sizeof(m_pattern), text);
    Invalidate();
}

// Each pass skips separators and an optional 0x, then takes exactly two digits. "0x4D,5a" stores
// 77 and 90 and returns 2; "4D 5" returns -1 because its last byte has one digit. Separators alone
// return 0, so callers test for a count above 0.
long SCA_SearchRuleContent::ParseHex(const char* text, unsigned char* out, SCA_ULONG size)
{
    long n = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        if (!*p)
            break;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
            p += 2;
        int hi = HexDigit(p[0]);
        // The second digit is read only after a good first one: after a trailing "0x", p[0] is the
        // terminator and p[1] lies beyond the text.
        int lo = hi >= 0 ? HexDigit(p[1]) : -1;
        if (hi < 0 || lo < 0 || static_cast<SCA_ULONG>(n) >= size)
            return -1;
        out[n++] = static_cast<unsigned char>(hi * 16 + lo);
        p += 2;
    }
    return n;
}

int SCA_SearchRuleContent::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    m_length = 0;
    if (GetRuleType() == SCA_RULE_BINARY_PATTERN) {
        long n = ParseHex(m_pattern, m_bytes, sizeof(m_bytes));
        m_length = n > 0 ? static_cast<SCA_ULONG>(n) : 0;
    } else {
        std::size_t len = std::strlen(m_pattern);
        // m_pattern has three times the room of m_bytes, so the copy is capped here; IsValid
        // refuses such a long text.
        if (len > sizeof(m_bytes))
            len = sizeof(m_bytes);
        // Upper-cased once here, to go with the caseless flag that Evaluate passes for this type.
        for (std::size_t i = 0; i < len; ++i)
            m_bytes[i] = static_cast<unsigned char>(SCA_KorvetUpper(m_pattern[i]));
        m_length = static_cast<SCA_ULONG>(len);
    }
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleContent::Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task || !EnsurePrepared() || !m_length)
        return 0;
    int caseless = GetRuleType() == SCA_RULE_TEXT_STRING;
    const char* path = task->GetFullName();
    int r = 0;
    // A negated operator runs the same search as its positive form; only the last line of the
    // method turns the answer round.
    int negate = IsNotOperator(GetOperator());
    switch (GetOperator()) {
    case SCA_RULE_OP_EQ:
    case SCA_RULE_OP_NE: r = sca_rule::FileHasAt(path, m_bytes, m_length, m_position, 0, caseless, error); break;
    case SCA_RULE_OP_BW:
    case SCA_RULE_OP_NB: r = sca_rule::FileHasAt(path, m_bytes, m_length, 0, 0, caseless, error); break;
    case SCA_RULE_OP_EW:
    case SCA_RULE_OP_NS: r = sca_rule::FileHasAt(path, m_bytes, m_length, 0, 1, caseless, error); break;
    case SCA_RULE_OP_CS:
    case SCA_RULE_OP_NC: r = sca_rule::FileContains(path, m_bytes, m_length, caseless, stopEvent, error); break;
    default: return 0;
    }
    // A file that cannot be read matches neither form of the operator.
    if (r < 0)
        return 0;
    // Not Equal with r = 0 gives 0 != 1, a match; with r = 1 it gives 1 != 1, no match.
    return (r == 1) != (negate != 0) ? 1 : 0;
}

int SCA_SearchRuleContent::IsOperatorAllowed(SCA_ULONG op) const
{
    return op == SCA_RULE_OP_EQ || op == SCA_RULE_OP_NE || (op >= SCA_RULE_OP_BW && op <= SCA_RULE_OP_NS);
}

int SCA_SearchRuleContent::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    if (GetRuleType() == SCA_RULE_BINARY_PATTERN) {
        // Parsed into a local buffer, so a check neither needs Init nor disturbs the prepared
        // bytes.
        unsigned char bytes[SCA_RULE_MAX_PATTERN];
        if (ParseHex(m_pattern, bytes, sizeof(bytes)) <= 0) {
            if (message && size)
                std::snprintf(message, size, "Enter the binary pattern as hexadecimal bytes (at most %u).",
                              static_cast<unsigned>(SCA_RULE_MAX_PATTERN));
            return 0;
        }
    } else if (!m_pattern[0] || std::strlen(m_pattern) > SCA_RULE_MAX_PATTERN) {
        if (message && size)
            std::snprintf(message, size, "Enter the text string (at most %u bytes).",
                          static_cast<unsigned>(SCA_RULE_MAX_PATTERN));
        return 0;
    }
    return 1;
}

int SCA_SearchRuleContent::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    // The position is shown only for the two operators whose search uses it.
    if (op == SCA_RULE_OP_EQ || op == SCA_RULE_OP_NE)
        std::snprintf(buffer, size, "%s %s '%s' At " SCA_FMT_U64, GetTypeCaption(), GetOpDescriptor(op), m_pattern,
                      m_position);
    else
        std::snprintf(buffer, size, "%s %s '%s'", GetTypeCaption(), GetOpDescriptor(op), m_pattern);
    return 1;
}

int SCA_SearchRuleContent::ExchangeValues(SCA_SearchRuleIo& io)
{
    // Done before the read, so the old bytes are dropped even if loading fails halfway.
    if (io.IsLoading())
        Invalidate();
    return io.Text("Pattern", m_pattern, sizeof(m_pattern)) && io.Uint64("Position", m_position);
}
