// One file-matching rule. A rule has a type (what it looks at), an operator
// (how it compares) and the values its type needs; a rule of type 0 is a
// list of rules (SCA_SearchRuleList). Rules are made by SCA_SearchRuleFactory.
//
// Matching: Init prepares a rule once (regular expressions compiled, date
// bounds computed in local time); Evaluate then tests one file task and
// allocates nothing. A rule that was never prepared prepares itself on its
// first Evaluate, so callers that share a list between threads call Init
// first. Every setter of a value makes the rule prepare itself again.
#pragma once

#include "SCA_Object.h"

#include <string>

class SCA_ConfigObj;
class SCA_ConfigSink;
class SCA_Event;
class SCA_FileTask;
class SCA_SearchRuleFactory;
class SCA_SearchRuleIo;
class SCA_SearchRuleList;
class SCA_XmlTextBuilder;
class SPP_Config;
class SPP_ConfigUser;
namespace pugi {
class xml_node;
}

// Operator codes.
enum : SCA_ULONG {
    SCA_RULE_OP_EQ = 0,
    SCA_RULE_OP_LT = 1,
    SCA_RULE_OP_GT = 2,
    SCA_RULE_OP_LE = 3,
    SCA_RULE_OP_GE = 4,
    SCA_RULE_OP_IN = 5,
    SCA_RULE_OP_NI = 6,
    SCA_RULE_OP_NE = 7,
    SCA_RULE_OP_BW = 8,
    SCA_RULE_OP_NB = 9,
    SCA_RULE_OP_CS = 10,
    SCA_RULE_OP_NC = 11,
    SCA_RULE_OP_EW = 12,
    SCA_RULE_OP_NS = 13,
    SCA_RULE_OP_TODAY = 14,
    SCA_RULE_OP_WEEK = 15,
    SCA_RULE_OP_MONTH = 16,
    SCA_RULE_OP_YEAR = 17,
    SCA_RULE_OP_FUTURE = 18,
    SCA_RULE_OP_REGEX = 19,
    SCA_RULE_OP_WILDCARD = 20,
    SCA_RULE_OP_EMPTY = 21,
    SCA_RULE_OP_NOTEMPTY = 22,
    SCA_RULE_OP_REGEX_FILE = 23,
    SCA_RULE_OP_COUNT = 24
};

// Rule type codes.
enum : SCA_ULONG {
    SCA_RULE_NESTED = 0,
    SCA_RULE_FILE_NAME = 1,
    SCA_RULE_FILE_PATH = 2,
    SCA_RULE_FULL_NAME = 3,
    SCA_RULE_DIR_NAME = 4,
    SCA_RULE_SHORT_NAME = 5,
    SCA_RULE_EXTENSIONS = 6,
    SCA_RULE_SIZE = 7,
    SCA_RULE_ACCESS_TIME = 8,
    SCA_RULE_CREATION_TIME = 9,
    SCA_RULE_MODIFICATION_TIME = 10,
    SCA_RULE_ATTRIBUTES = 11,
    SCA_RULE_BINARY_PATTERN = 12,
    SCA_RULE_TEXT_STRING = 13,
    SCA_RULE_CATEGORY = 14,
    SCA_RULE_ACCESS_DATE = 15,
    SCA_RULE_CREATION_DATE = 16,
    SCA_RULE_MODIFICATION_DATE = 17,
    SCA_RULE_TAG_VALUE = 18,
    SCA_RULE_USER_NAME = 21,
    SCA_RULE_DIRECTORY = 24,
    SCA_RULE_TOP_DIRECTORY = 25,
    SCA_RULE_NAME_LENGTH = 26,
    SCA_RULE_ACCESS_HOUR = 28,
    SCA_RULE_CREATION_HOUR = 29,
    SCA_RULE_MODIFICATION_HOUR = 30,
    SCA_RULE_GROUP_NAME = 32,
    SCA_RULE_OPTION_VALUE = 33,
    SCA_RULE_USER_DOMAIN = 34,
    SCA_RULE_GROUP_DOMAIN = 35
};

// What a rule needs to know of a file beyond its name, directory and size
// (GetFileInfoFlags): a caller that builds file tasks itself reads these.
constexpr SCA_ULONG SCA_RULE_INFO_TIMES = 0x1;
constexpr SCA_ULONG SCA_RULE_INFO_ATTRIBUTES = 0x2;
constexpr SCA_ULONG SCA_RULE_INFO_OWNER = 0x4;
constexpr SCA_ULONG SCA_RULE_INFO_GROUP = 0x8;
constexpr SCA_ULONG SCA_RULE_INFO_CONTENT = 0x10;

constexpr SCA_ULONG SCA_RULE_NAME_SIZE = 64;
constexpr SCA_ULONG SCA_RULE_FULL_ID_SIZE = 260;
// Deepest nesting of rule lists that is built or read.
constexpr SCA_ULONG SCA_RULE_MAX_DEPTH = 32;

class SCA_SearchRule : public SCA_Object {
public:
    explicit SCA_SearchRule(SCA_ULONG type);
    ~SCA_SearchRule() override;

    SCA_ULONG GetRuleId() const { return m_ruleId; }
    void SetRuleId(SCA_ULONG id) { m_ruleId = id; }
    SCA_ULONG GetRuleType() const { return m_ruleType; }
    void SetRuleType(SCA_ULONG type) { m_ruleType = type; }
    const char* GetRuleName() const { return m_ruleName; }
    void SetRuleName(const char* name);
    SCA_ULONG GetOperator() const { return m_operator; }
    virtual void SetOperator(SCA_ULONG op);
    // The list that holds the rule; null for a top list.
    SCA_SearchRuleList* GetParent() const { return m_parent; }
    void SetParent(SCA_SearchRuleList* parent) { m_parent = parent; }

    static const char* GetOpDescriptor(SCA_ULONG op);
    static const char* GetOpDescriptorEx(SCA_ULONG op);
    static int IsNotOperator(SCA_ULONG op);
    // Operator code of a keyword of GetOpDescriptorEx (any case) or of a
    // decimal code; SCA_NONE when it is neither.
    static SCA_ULONG GetOpByKeyword(const char* keyword);

    // Prepares the rule for matching; 0 (with a report) when a value cannot
    // be used, such as a regular expression that does not compile.
    virtual int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    // 1 when the file task matches. The stop event, when given and set,
    // ends long content reads early (no match). The int is reserved (0).
    // error, when given, receives 0 or the errno of a failed read.
    virtual int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) = 0;
    virtual SCA_ULONG GetFileInfoFlags() const { return 0; }
    // 1 when the operator applies to the rule's type: IsValid refuses the
    // others, and the rule forms offer only these.
    virtual int IsOperatorAllowed(SCA_ULONG op) const { return op < SCA_RULE_OP_COUNT; }
    // 1 when the rule is complete, else 0 and a message for the user.
    virtual int IsValid(char* message, SCA_ULONG size);
    // One line for users, e.g. "File Size Greater Than 10 MB".
    virtual int BuildDescription(char* buffer, SCA_ULONG size);

    // Stored forms: the rule's keys and values in a configuration object
    // (the type is read by the list, which makes the rule from it).
    // Write is the one description of that form (Serialize builds it into
    // the object).
    int Serialize(SCA_ConfigObj* obj);
    virtual int Write(SCA_ConfigSink& sink);
    // 1 when every rule name in obj and under it (a rule, a list, a set of
    // lists or what holds them, in their stored form) fits the room a rule
    // keeps it in; else 0 with the first that does not in *why (when given).
    // A door refuses a longer name: reading it would cut it unsaid.
    static bool NamesFit(SCA_ConfigObj* obj, std::string* why);
    virtual int Deserialize(SCA_ConfigObj* obj, SCA_SearchRuleFactory* factory);
    // Writes the rule as one <rule> element at the level, one child
    // element per key; reads it back from such an element (names in any
    // case). The type element comes first and is read by the list.
    virtual int ExportRuleXml(SCA_ULONG level, SCA_XmlTextBuilder* builder);
    virtual int ImportRuleXml(const pugi::xml_node& element, SCA_SearchRuleFactory* factory);

    // Full id: the ids from the top list down to this rule, joined by '.'.
    // Returns 1 with the text (and its length when len is given); 0 when it
    // does not fit.
    int BuildFullId(char* buffer, SCA_ULONG size, SCA_ULONG* len);
    // Resolves a full id on this rule (normally a top list): the rule
    // itself or one below it. The int is reserved (0).
    int GetRuleById(const char* fullId, int reserved, SCA_SearchRule** out);

    // The values of the rule's type, exchanged with a store.
    virtual int ExchangeValues(SCA_SearchRuleIo& io);

protected:
    // Undoes the preparation; the next Evaluate prepares again.
    void Invalidate() { m_prepared = 0; }
    int EnsurePrepared() { return m_prepared ? 1 : Init(nullptr, nullptr, nullptr); }
    // The rule's caption (the value caption of its type).
    const char* GetTypeCaption() const;
    // Number of lists above the rule.
    SCA_ULONG GetDepth() const;

    int m_prepared = 0;

private:
    SCA_ULONG m_ruleId = 0;
    SCA_ULONG m_ruleType;
    char m_ruleName[SCA_RULE_NAME_SIZE];
    SCA_ULONG m_operator = 0;
    SCA_SearchRuleList* m_parent = nullptr;

    SCA_SearchRule(const SCA_SearchRule&) = delete;
    SCA_SearchRule& operator=(const SCA_SearchRule&) = delete;
};
