// Decides whether a text taken from a file fits the rule's operator and value. Init compiles the
// patterns of the two regular expression operators into m_regex; Evaluate makes sure the rule is
// prepared, asks the derived class for the subject and passes it to MatchText, which hands those
// two operators on to MatchRegex. The compiled patterns belong to the rule, while the match data
// belongs to the thread. The width macro has to stand before pcre2.h, which uses it to map its
// generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "SCA_SearchRuleText.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// One match-data block per thread, made on the thread's first match and
// reused, so matching allocates nothing per file and rules shared between
// threads do not share scratch state.
class ThreadMatchData {
public:
    ~ThreadMatchData()
    {
        if (m_data)
            pcre2_match_data_free(m_data);
    }
    pcre2_match_data* Get()
    {
        // One offset pair is enough, since only the fact of a match is used. A failed creation
        // leaves the pointer null, so the next call tries again.
        if (!m_data)
            m_data = pcre2_match_data_create(1, nullptr);
        return m_data;
    }

private:
    pcre2_match_data* m_data = nullptr;
};

thread_local ThreadMatchData t_matchData;

int IsPatternOperator(SCA_ULONG op)
{
    return op == SCA_RULE_OP_REGEX || op == SCA_RULE_OP_REGEX_FILE;
}

} // namespace

SCA_SearchRuleText::SCA_SearchRuleText(SCA_ULONG type) : SCA_SearchRule(type)
{
}

SCA_SearchRuleText::~SCA_SearchRuleText()
{
    FreeRegex();
    std::free(m_value);
}

void SCA_SearchRuleText::FreeRegex()
{
    // m_regex owns its patterns; it is emptied after they are freed, so that a second call finds
    // nothing to free.
    for (pcre2_code* code : m_regex)
        pcre2_code_free(code);
    m_regex.clear();
}

// Rests on the order of the operator codes: everything up to NS except the two range operators,
// and the run from RegEx to RegEx File. A code added inside either span is allowed at once, but
// MatchText answers 0 until it has a case for it.
int SCA_SearchRuleText::IsTextOperator(SCA_ULONG op)
{
    return op <= SCA_RULE_OP_NS && op != SCA_RULE_OP_IN && op != SCA_RULE_OP_NI ? 1
           : (op >= SCA_RULE_OP_REGEX && op <= SCA_RULE_OP_REGEX_FILE)          ? 1
                                                                                : 0;
}

// Set the operator first, because it decides here whether the value is turned to upper case; in a
// pattern that would change \d into \D. The old value is gone even when the allocation fails, and
// GetValue then gives an empty text.
int SCA_SearchRuleText::SetValue(const char* value)
{
    Invalidate();
    std::free(m_value);
    m_value = nullptr;
    if (!value || !*value)
        return 1;
    std::size_t len = std::strlen(value);
    m_value = static_cast<char*>(std::malloc(len + 1));
    if (!m_value) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc %ld bytes of memory", static_cast<long>(len + 1));
        return 0;
    }
    std::memcpy(m_value, value, len + 1);
    if (!IsPatternOperator(GetOperator()))
        SCA_KorvetToUpper(m_value);
    return 1;
}

// Appends to m_regex on success. On failure m_regex stays as it was and message, if given, tells
// the reason and the offset in the pattern.
int SCA_SearchRuleText::CompilePattern(const char* pattern, char* message, SCA_ULONG size)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    // File names are plain bytes and need not be valid UTF-8. Without PCRE2_MATCH_INVALID_UTF,
    // matching such a name would end in an error and count as no match.
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    if (!re) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(code, text, sizeof(text));
        if (message && size)
            std::snprintf(message, size, "Invalid regular expression (%s at offset %lu) - %s",
                          reinterpret_cast<char*>(text), static_cast<unsigned long>(offset), pattern);
        return 0;
    }
    // Without JIT support the interpreter runs the same pattern.
    pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);
    m_regex.push_back(re);
    return 1;
}

int SCA_SearchRuleText::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    FreeRegex();
    // Cleared before any early return, so a failed Init does not leave the rule marked as
    // prepared.
    m_prepared = 0;
    char message[600];
    if (GetOperator() == SCA_RULE_OP_REGEX) {
        if (!CompilePattern(GetValue(), message, sizeof(message))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleText::Init: %s", message);
            return 0;
        }
    } else if (GetOperator() == SCA_RULE_OP_REGEX_FILE) {
        std::ifstream in(GetValue());
        if (!in) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleText::Init: cannot open regular expression file - %s",
                       GetValue());
            return 0;
        }
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the line feed; the carriage return of a CR LF file would
            // otherwise become part of the pattern.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // An empty pattern matches every text, so one blank line would make the rule match
            // every file that has a subject.
            if (line.empty())
                continue;
            if (!CompilePattern(line.c_str(), message, sizeof(message))) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleText::Init: %s (file %s)", message, GetValue());
                // One bad line rejects the whole file. The patterns compiled before it are
                // dropped, so no partial set remains.
                FreeRegex();
                return 0;
            }
        }
    }
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleText::MatchRegex(const char* subject) const
{
    pcre2_match_data* data = t_matchData.Get();
    if (!data)
        return 0;
    for (pcre2_code* re : m_regex) {
        int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(subject), PCRE2_ZERO_TERMINATED, 0, 0, data, nullptr);
        // 0 is a match too: PCRE2 returns it when the pattern has more groups than the single
        // offset pair can hold, as with (a)(b) on "ab". Negative codes, errors included, move on
        // to the next pattern.
        if (rc >= 0)
            return 1;
    }
    return 0;
}

// Each negative operator is the plain negation of its twin, so of EQ and NE exactly one accepts a
// given subject. A null subject never gets here from Evaluate.
int SCA_SearchRuleText::MatchText(const char* s)
{
    const char* v = GetValue();
    using namespace sca_rule;
    switch (GetOperator()) {
    case SCA_RULE_OP_EQ: return EqualsCi(s, v);
    case SCA_RULE_OP_NE: return !EqualsCi(s, v);
    case SCA_RULE_OP_LT: return CompareCi(s, v) < 0;
    case SCA_RULE_OP_GT: return CompareCi(s, v) > 0;
    case SCA_RULE_OP_LE: return CompareCi(s, v) <= 0;
    case SCA_RULE_OP_GE: return CompareCi(s, v) >= 0;
    case SCA_RULE_OP_BW: return BeginsCi(s, v);
    case SCA_RULE_OP_NB: return !BeginsCi(s, v);
    case SCA_RULE_OP_CS: return ContainsCi(s, v);
    case SCA_RULE_OP_NC: return !ContainsCi(s, v);
    case SCA_RULE_OP_EW: return EndsCi(s, v);
    case SCA_RULE_OP_NS: return !EndsCi(s, v);
    // The pattern goes first here, unlike in the comparisons above.
    case SCA_RULE_OP_WILDCARD: return WildcardMatch(v, s);
    case SCA_RULE_OP_EMPTY: return *s == 0;
    case SCA_RULE_OP_NOTEMPTY: return *s != 0;
    case SCA_RULE_OP_REGEX:
    case SCA_RULE_OP_REGEX_FILE: return MatchRegex(s);
    default: return 0;
    }
}

int SCA_SearchRuleText::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task || !EnsurePrepared())
        return 0;
    // The subject may point into this buffer, so it is valid only until Evaluate returns.
    char scratch[SCA_PATH_SIZE];
    const char* subject = GetSubject(task, scratch, sizeof(scratch), error);
    if (!subject)
        return 0;
    return MatchText(subject) ? 1 : 0;
}

int SCA_SearchRuleText::IsOperatorAllowed(SCA_ULONG op) const
{
    return IsTextOperator(op);
}

int SCA_SearchRuleText::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    // Empty and Not Empty are the operators that work without a value.
    if (op != SCA_RULE_OP_EMPTY && op != SCA_RULE_OP_NOTEMPTY && !*GetValue()) {
        if (message && size)
            std::snprintf(message, size, "Enter the %s value.", GetTypeCaption());
        return 0;
    }
    if (op == SCA_RULE_OP_REGEX) {
        char text[600];
        // A trial compile must not disturb the patterns in use. CompilePattern appends to m_regex
        // and FreeRegex empties it, so the live set is moved aside first and swapped back
        // afterwards. The contents of a RegEx File are not tried here, only in Init.
        std::vector<pcre2_code*> keep;
        keep.swap(m_regex);
        int ok = CompilePattern(GetValue(), text, sizeof(text));
        FreeRegex();
        m_regex.swap(keep);
        if (!ok) {
            if (message && size)
                sca_set_record_text(message, size, text);
            return 0;
        }
    }
    return 1;
}

int SCA_SearchRuleText::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    SCA_ULONG op = GetOperator();
    if (op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY)
        std::snprintf(buffer, size, "%s Is %s", GetTypeCaption(), GetOpDescriptor(op));
    else
        std::snprintf(buffer, size, "%s %s '%s'", GetTypeCaption(), GetOpDescriptor(op), GetValue());
    return 1;
}

int SCA_SearchRuleText::ExchangeValues(SCA_SearchRuleIo& io)
{
    // Loading replaces m_value without going through SetValue, so patterns compiled from the old
    // value have to be made anew. Saving changes nothing and keeps them.
    if (io.IsLoading())
        Invalidate();
    return io.HeapText("Value", m_value);
}
