/*
 * Exercises a tree of named text fields and nested objects through its public calls: list edits
 * and lookups, typed values, the one-field text form, the file form with its damage handling, deep
 * copies, and finally the data directory. FillTree builds the tree the file and copy tests share;
 * SavedTree writes it to the sandbox, and the load tests read that file back, whole or altered.
 * Calls answer 1 for success and 0 for failure, so results are compared with numbers. Outputs
 * often start from odd values such as 77 or 99, so that a call which should or should not write
 * them can be told apart. ReportCatcher objects are made before the call whose report is checked.
 */
#include "SCA_ConfigObj.h"
#include "SCA_ConfigSink.h"
#include "SCA_DataRoot.h"
#include "SCA_StringStor.h"

#include "TestPrivileges.h"
#include "TestSandbox.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmr_test;

namespace {

// Walks the sibling chain from the head, so the result shows list order and direct children,
// without the entries of nested objects. Duplicate names appear as often as they stand in the
// list.
std::vector<std::string> Names(SCA_ConfigObj& obj)
{
    std::vector<std::string> out;
    for (SCA_Field* f = obj.GetHead(); f; f = f->GetNext())
        out.emplace_back(f->GetName());
    return out;
}

// ------------------------------------------------------------ list and lookups

TEST(ConfigObjFields, NameTakingAddRefusesDuplicateOnlyWhenChecked)
{
    ReportCatcher reports;
    SCA_ConfigObj obj("Root");
    SCA_Field* first = nullptr;
    SCA_Field* second = nullptr;
    // The third argument places the new field (1 at the tail, 0 at the head) and the fourth asks
    // for the duplicate check. The created field comes back through the pointer while the object
    // keeps it in its list.
    ASSERT_EQ(obj.AddField("Name", &first, 1, 1), 1);
    first->SetValue("one");
    EXPECT_EQ(obj.AddField("Name", &second, 1, 1), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField(15): Duplicate field name - Name"));
    EXPECT_EQ(obj.GetFieldCount(), 1u);

    // With the check off the same name goes in twice. Lookups by name then answer with the entry
    // nearest the head, so "two" can't be reached by name while "one" stands before it.
    ASSERT_EQ(obj.AddField("Name", &second, 1, 0), 1);
    second->SetValue("two");
    EXPECT_EQ(obj.GetFieldCount(), 2u);
    SCA_Field* found = nullptr;
    ASSERT_EQ(obj.GetFieldByName("Name", &found), 1);
    EXPECT_EQ(found, first);
    EXPECT_STREQ(obj.GetFieldText("Name"), "one");

    // An empty name is refused here with the check on; FillTree adds a field with an empty name
    // through another overload, and that one is kept.
    EXPECT_EQ(obj.AddField("", &second, 1, 1), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField: Invalid field name."));
}

struct DuplicateCase {
    // Becomes the suffix of the test's name, so it has to be unique within the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    const char* report;
    // Runs one AddField overload against an object that already holds "Dup". The field argument is
    // ready for the overloads that take an existing field; the others ignore it.
    std::function<int(SCA_ConfigObj&, SCA_Field*)> add;
};

class ConfigObjDuplicate : public testing::TestWithParam<DuplicateCase> {};

TEST_P(ConfigObjDuplicate, EveryCheckingOverloadReportsItsNumber)
{
    ReportCatcher reports;
    SCA_ConfigObj obj("Root");
    ASSERT_EQ(obj.AddField("Dup", "x"), 1);
    // Stays with the test: a refused add does not take the field over, which is why it is deleted
    // at the end. If an overload took it and still returned 0, that delete would free it twice.
    SCA_Field* field = new SCA_Field("Dup");
    EXPECT_EQ(GetParam().add(obj, field), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, GetParam().report)) << GetParam().report;
    EXPECT_EQ(obj.GetFieldCount(), 1u);
    delete field;
}

// The number in the report tells which overload refused the name, so a changed number breaks these
// cases. TypedValue expects 15, the same number as NewField.
INSTANTIATE_TEST_SUITE_P(
    Overloads, ConfigObjDuplicate,
    testing::Values(DuplicateCase{"WithName", "SCA_ConfigObj::AddField(12): Duplicate field name - Dup",
                                  [](SCA_ConfigObj& o, SCA_Field* f) { return o.AddField("Dup", f, 1); }},
                    DuplicateCase{"Field", "SCA_ConfigObj::AddField(13): Duplicate field name - Dup",
                                  [](SCA_ConfigObj& o, SCA_Field* f) { return o.AddField(f, 1); }},
                    DuplicateCase{"FieldNoParent", "SCA_ConfigObj::AddField(14): Duplicate field name - Dup",
                                  [](SCA_ConfigObj& o, SCA_Field* f) { return o.AddField(f, 1, 1); }},
                    DuplicateCase{"NewField", "SCA_ConfigObj::AddField(15): Duplicate field name - Dup",
                                  [](SCA_ConfigObj& o, SCA_Field*) {
                                      SCA_Field* out = nullptr;
                                      return o.AddField("Dup", &out, 1, 1);
                                  }},
                    DuplicateCase{
                        "TypedValue", "SCA_ConfigObj::AddField(15): Duplicate field name - Dup",
                        [](SCA_ConfigObj& o, SCA_Field*) { return o.AddField("Dup", static_cast<SCA_ULONG>(5), 1); }}),
    [](const testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST(ConfigObjFields, AddAtHeadAndById)
{
    SCA_ConfigObj obj("Root");
    // "07" and "7" are different names. The field is here to show that a lookup by id 7 does not
    // match the padded form by its numeric value.
    obj.AddField("07", "padded");
    obj.AddField("B", "b");
    SCA_Field* f = nullptr;
    // Position 0 puts the new field in front of "07", which makes it the head and index 0.
    ASSERT_EQ(obj.AddField("7", &f, 0, 1), 1);
    EXPECT_EQ(obj.GetHead(), f);
    EXPECT_EQ(Names(obj), (std::vector<std::string>{"7", "07", "B"}));

    SCA_Field* byId = nullptr;
    ASSERT_EQ(obj.GetFieldById(7, &byId), 1);
    EXPECT_EQ(byId, f);
    obj.DeleteFieldByIndex(0);
    // "7" is gone and "07" is still there, yet id 7 is not found. Two fields remain, so index 2 is
    // just past the end and is refused, while index 1 is "B".
    EXPECT_EQ(obj.GetFieldById(7, &byId), 0);
    EXPECT_EQ(obj.DeleteFieldByIndex(2), 0);
    EXPECT_EQ(obj.GetFieldByIndex(1, &byId), 1);
    EXPECT_STREQ(byId->GetName(), "B");
}

TEST(ConfigObjFields, MovesKeepListConsistent)
{
    SCA_ConfigObj obj("Root");
    for (const char* n : {"A", "B", "C"})
        obj.AddField(n, n);
    // Moving the last item down, or the first one up, counts as success and changes nothing; an
    // unknown name is what gives 0.
    EXPECT_EQ(obj.MoveItemDown("C"), 1);
    EXPECT_EQ(Names(obj), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(obj.MoveItemDown("Z"), 0);
    EXPECT_EQ(obj.MoveItemUp("A"), 1);
    // From A B C, moving A down gives B A C, and moving C up then gives B C A. Both moves swap
    // neighbours, once in the middle of the list and once at its end, where the tail has to change
    // too.
    EXPECT_EQ(obj.MoveItemDown("A"), 1);
    EXPECT_EQ(Names(obj), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(obj.MoveItemUp("C"), 1);
    EXPECT_EQ(Names(obj), (std::vector<std::string>{"B", "C", "A"}));
    // B C A becomes A B C when A goes to the head, then A C B when B goes to the tail. The checks
    // below look at both ends, since a stale link there would not show in a walk forward from the
    // head.
    EXPECT_EQ(obj.MoveItemToHead("A"), 1);
    EXPECT_EQ(obj.MoveItemToTail("B"), 1);
    EXPECT_EQ(Names(obj), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(obj.GetFieldList()->GetTail()->GetName(), std::string("B"));
    EXPECT_EQ(obj.GetFieldList()->GetTail()->GetNext(), nullptr);
    EXPECT_EQ(obj.GetHead()->GetPrev(), nullptr);
    // Positions count from zero: 1 is the second name, and 3 is one past the end of three items
    // and gives null.
    EXPECT_STREQ(obj.GetFieldList()->GetNameByPos(1), "C");
    EXPECT_EQ(obj.GetFieldList()->GetNameByPos(3), nullptr);
    EXPECT_EQ(obj.GetFieldList()->IsItemValid(""), 0);
}

TEST(ConfigObjFields, LookupsByKind)
{
    SCA_ConfigObj obj("Root");
    // A plain field and an object share one name, with the plain one first, so a lookup that
    // ignored the kind would return the wrong entry.
    obj.AddField("Same", "plain");
    SCA_ConfigObj* child = obj.AddConfigObj("Same");
    ASSERT_NE(child, nullptr);
    child->AddField("Inner", static_cast<SCA_ULONG>(3));

    SCA_ConfigObj* found = nullptr;
    // The type of the output pointer chooses the kind: asking for an object passes over the plain
    // field in front of it.
    ASSERT_EQ(obj.GetField("Same", &found), 1);
    EXPECT_EQ(found, child);
    // Lookups cover direct children, so "Inner", one level down, is not found. On failure the
    // object pointer is set to null, unlike the numeric outputs, which keep their old value.
    EXPECT_EQ(obj.GetField("Inner", &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(obj.GetField(static_cast<const char*>(nullptr), &found), 0);

    SCA_Field* any = nullptr;
    // The lookup by name takes either kind and returns the first match, here the plain field.
    ASSERT_EQ(obj.GetFieldByName("Same", &any), 1);
    EXPECT_FALSE(any->IsConfigObj());
    EXPECT_TRUE(child->IsConfigObj());
    EXPECT_EQ(child->GetParent(), &obj);

    obj.DeleteFieldByIndex(0);
    char buf[16] = "untouched";
    EXPECT_EQ(obj.GetField("Same", buf, sizeof buf), 0); // only a child object has that name now
    EXPECT_EQ(obj.GetFieldText("Same"), nullptr);
    // Existence counts objects as well as plain fields, and names are compared with case.
    EXPECT_EQ(obj.IsFieldExists("Same"), 1);
    EXPECT_EQ(obj.IsFieldExists("same"), 0);
}

TEST(ConfigObjFields, CountsAndSizes)
{
    // A name or a value costs its length plus 2, and an entry adds 5 when it has a value or 11
    // when it is an object. The field "ab" with "xyz" is (2 + 2) + (3 + 2) + 5 = 14, and the whole
    // tree comes to 17 + 14 + 24 = 55.
    SCA_ConfigObj obj("Root"); // name size 6
    obj.AddField("ab", "xyz"); // 4 + 5 + 5
    SCA_ConfigObj* child = obj.AddConfigObj("C"); // 3 + 11
    child->AddField("d", ""); // 3 + 2 + 5
    // The total includes the object it is asked of: Root, "ab", "C" and "d" make 4, though Root
    // has two direct children.
    EXPECT_EQ(obj.GetTotalFieldCount(), 4u);
    EXPECT_EQ(obj.GetDataSize(), (6u + 11) + 14 + (3 + 11 + 10));
}

TEST(ConfigObjFields, RemoveUnlinksWithoutDeleting)
{
    SCA_ConfigObj request("Request");
    SCA_ConfigObj* arg = new SCA_ConfigObj("Arg");
    arg->AddField("v", "1");
    ASSERT_EQ(request.AddField("Arg", arg, 0), 1);
    // Removal unlinks the object and clears its parent but leaves it alive with its content, so
    // the caller holds it again and can add it elsewhere. A second removal finds nothing and
    // returns 0.
    EXPECT_EQ(request.RemoveField("Arg"), 1);
    EXPECT_EQ(arg->GetParent(), nullptr);
    EXPECT_EQ(request.GetFieldCount(), 0u);
    EXPECT_STREQ(arg->GetFieldText("v"), "1");
    EXPECT_EQ(request.RemoveField("Arg"), 0);

    SCA_ConfigObj other("Other");
    // Adding under another name renames the object itself, so the name it had before is lost.
    ASSERT_EQ(other.AddField("Moved", arg, 0), 1);
    EXPECT_STREQ(arg->GetName(), "Moved");
    EXPECT_EQ(request.AddField(arg), 0); // still in "Other"
}

TEST(ConfigObjFields, ObjectCannotHoldItself)
{
    SCA_ConfigObj root("Root");
    SCA_ConfigObj* child = root.AddConfigObj("Child");
    // Accepting an ancestor as a child would close a loop in the tree, and a walk such as the
    // total count below would not end. Both the indirect case (root under its own child) and the
    // direct one are refused.
    EXPECT_EQ(child->AddField(&root), 0);
    EXPECT_EQ(root.AddField(&root), 0);
    EXPECT_EQ(root.GetTotalFieldCount(), 2u);
}

TEST(ConfigObjFields, PathFromRoot)
{
    char buf[64] = "";
    // A field without a parent has a path that is just its own name.
    SCA_Field loose("B");
    loose.GetPath(buf, sizeof buf);
    EXPECT_STREQ(buf, "B");

    SCA_ConfigObj root("Root");
    SCA_ConfigObj* a = root.AddConfigObj("A");
    SCA_Field* b = nullptr;
    a->AddField("B", &b, 1, 0);
    // Emptied so that the text checked next can't be left over from the call above.
    buf[0] = 0;
    EXPECT_EQ(b->GetPath(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Root/A/B");

    // "Root/A/B" needs 8 characters and a terminator. Six bytes hold 5 characters and the
    // terminator, so the call returns 0 but still leaves a terminated text.
    char small[6] = "";
    EXPECT_EQ(b->GetPath(small, sizeof small), 0);
    EXPECT_EQ(std::strlen(small), 5u);
}

TEST(ConfigObjFields, IsEqualReportsFirstDifference)
{
    ReportCatcher reports;
    SCA_Field a("Name");
    a.SetValue("v");
    SCA_Field b("Name");
    b.SetValue("v");
    EXPECT_EQ(a.IsEqual(&b), 1);
    b.SetValue("w");
    EXPECT_EQ(a.IsEqual(&b), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "Different field value"));
    // b now differs in both value and name, and the difference in the name is the one looked for.
    b.SetName("Other");
    EXPECT_EQ(a.IsEqual(&b), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "Different field name"));
    // Same name, other kind: an object is not equal to a plain field, whatever they are called.
    SCA_ConfigObj obj("Name");
    EXPECT_EQ(a.IsEqual(&obj), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "Different field type"));
    // A field that never got a value is not equal to one with text; having no value is a state of
    // its own.
    SCA_Field noValue("Name");
    EXPECT_EQ(a.IsEqual(&noValue), 0);

    SCA_Field* clone = a.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(a.IsEqual(clone), 1);
    delete clone;
}

TEST(ConfigObjFields, NullNameFieldHasStatusZero)
{
    ReportCatcher reports;
    // A constructor can't return a failure, so a field made with a bad name exists with status 0,
    // and callers have to ask for the status before using it.
    SCA_Field f(nullptr);
    EXPECT_EQ(f.GetStatus(), 0u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "Invalid field name."));
    SCA_ConfigObj obj("Root");
    SCA_Field* out = nullptr;
    // AddField turns that failed construction into a return of 0, with a report of its own that
    // differs from the one for an empty name.
    EXPECT_EQ(obj.AddField(nullptr, &out, 1, 0), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField : Cannot create field object"));
}

// ------------------------------------------------------------------ text form

struct ReadTextCase {
    const char* name;
    // Kept as a std::string so that the cases with thousands of characters can be built by
    // concatenation.
    std::string bytes;
    int result;
    // Null skips the comparison of the name, which the case with a 10239-character name uses.
    const char* field;
    const char* value;
    // Expected read position after success, counted in bytes from the start of the text. Failing
    // cases give 0, as the position must not move.
    SCA_ULONG pos;
};

class FieldReadText : public testing::TestWithParam<ReadTextCase> {};

TEST_P(FieldReadText, Reads)
{
    const ReadTextCase& c = GetParam();
    SCA_ConfigObj parent("P");
    // The old name shows that a successful read replaces the name as well as the value.
    SCA_Field f("Old");
    SCA_ULONG pos = 0;
    EXPECT_EQ(f.ReadText(c.bytes.c_str(), &pos, &parent), c.result);
    if (c.result) {
        if (c.field) {
            EXPECT_STREQ(f.GetName(), c.field);
        }
        EXPECT_STREQ(f.GetValue(), c.value);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(f.GetParent(), &parent);
    } else {
        // A failed read leaves the position and the parent as they were, so a caller can tell that
        // nothing was consumed.
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(f.GetParent(), nullptr);
    }
}

// A record is the digit 1, a separator, the name, a separator, the value, a separator. "Plain"
// uses 1 + 1 + 4 + 1 + 3 + 1 = 11 bytes, and the extra separator after it is consumed too, giving
// 12; "EmptyValue" stops at 5, where the next record starts. The literals are split after \x01
// where the next character is a hex digit, which would otherwise become part of the escape.
// Overlong names and values are refused even when a separator follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReadText,
    testing::Values(ReadTextCase{"Plain",
                                 "1\x01Size\x01"
                                 "120\x01\x01",
                                 1, "Size", "120", 12},
                    ReadTextCase{"EmptyValue",
                                 "1\x01"
                                 "E\x01\x01"
                                 "1\x01X",
                                 1, "E", "", 5},
                    ReadTextCase{"TypeTwo",
                                 "2\x01Size\x01"
                                 "120\x01\x01",
                                 0, "", "", 0},
                    ReadTextCase{"NameTooLong", "1\x01" + std::string(10240, 'n'), 0, "", "", 0},
                    ReadTextCase{"NameOverLimit", "1\x01" + std::string(10241, 'n') + "\x01v\x01", 0, "", "", 0},
                    ReadTextCase{"LongNameWithSeparator", "1\x01" + std::string(10239, 'n') + "\x01v\x01", 1, nullptr,
                                 "v", 10244},
                    ReadTextCase{"ValueUnterminated",
                                 "1\x01Size\x01"
                                 "120",
                                 0, "", "", 0},
                    ReadTextCase{"ValueTooLong", "1\x01V\x01" + std::string(20481, 'v') + "\x01", 0, "", "", 0},
                    ReadTextCase{"EndAfterDigit", "1", 0, "", "", 0}),
    [](const testing::TestParamInfo<ReadTextCase>& info) { return std::string(info.param.name); });

TEST(FieldText, WriteThenReadBack)
{
    SCA_Field f("Key");
    f.SetValue(static_cast<SCA_LONG>(-5));
    // GetDataSize is an upper bound here: it gives 5 + 4 + 5 = 14 for "Key" and "-5", while the
    // record takes 9 bytes. The 3 extra bytes let the write start at an offset other than zero.
    std::vector<char> buf(f.GetDataSize() + 3, 'z');
    SCA_ULONG pos = 3;
    ASSERT_EQ(f.WriteText(buf.data(), static_cast<SCA_ULONG>(buf.size()), &pos), 1);
    EXPECT_EQ(std::string(buf.data() + 3, pos - 3), std::string("1\x01Key\x01-5\x01"));

    SCA_Field back("x");
    SCA_ULONG readPos = 3;
    // The parent may be null; the field is then read without being tied to an object. Reading must
    // end exactly where writing ended, at 3 + 9 = 12.
    ASSERT_EQ(back.ReadText(buf.data(), &readPos, nullptr), 1);
    EXPECT_EQ(readPos, pos);
    EXPECT_EQ(back.IsEqual(&f), 1);

    SCA_ULONG tight = 0;
    // One byte less than the 9 the record needs. The write is refused and its position stays, so
    // the caller can retry with a larger buffer.
    char small[8];
    EXPECT_EQ(f.WriteText(small, sizeof small, &tight), 0);
    EXPECT_EQ(tight, 0u);
}

// -------------------------------------------------------------- typed values

TEST(ConfigObjValues, NumbersRoundTripThroughDecimalText)
{
    SCA_ConfigObj obj("Root");
    // The limits of the types are the hard values. The smallest signed number has no positive
    // counterpart in its own width, so a conversion that negated first would overflow.
    obj.AddField("ul", static_cast<SCA_ULONG>(4294967295u));
    obj.AddField("l", static_cast<SCA_LONG>(INT32_MIN));
    obj.AddField("us", static_cast<SCA_USHORT>(65535));
    obj.AddField("s", static_cast<SCA_SHORT>(-32768));
    obj.AddField("u64", static_cast<SCA_UINT64>(UINT64_MAX));
    obj.AddField("i64", static_cast<SCA_INT64>(INT64_MIN));
    EXPECT_STREQ(obj.GetFieldText("ul"), "4294967295");
    EXPECT_STREQ(obj.GetFieldText("l"), "-2147483648");
    EXPECT_STREQ(obj.GetFieldText("u64"), "18446744073709551615");
    EXPECT_STREQ(obj.GetFieldText("i64"), "-9223372036854775808");
    SCA_Field plain("plain");
    plain.SetValue(static_cast<SCA_LONG>(INT32_MIN));
    EXPECT_STREQ(plain.GetValue(), "-2147483648");
    plain.SetValue(static_cast<SCA_ULONG>(0));
    EXPECT_STREQ(plain.GetValue(), "0");

    SCA_ULONG ul = 0;
    SCA_LONG l = 0;
    SCA_USHORT us = 0;
    SCA_SHORT s = 0;
    SCA_UINT64 u64 = 0;
    SCA_INT64 i64 = 0;
    EXPECT_EQ(obj.GetField("ul", &ul), 1);
    EXPECT_EQ(obj.GetField("l", &l), 1);
    EXPECT_EQ(obj.GetField("us", &us), 1);
    EXPECT_EQ(obj.GetField("s", &s), 1);
    EXPECT_EQ(obj.GetField("u64", &u64), 1);
    EXPECT_EQ(obj.GetField("i64", &i64), 1);
    EXPECT_EQ(ul, 4294967295u);
    EXPECT_EQ(l, INT32_MIN);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_EQ(i64, INT64_MIN);

    // Doubles must come back bit-exact after passing through text, so enough digits have to be
    // written: 0.1 and -1/3 need up to 17. 5e-324 is the smallest positive double and DBL_MAX the
    // largest finite one. The first round adds the field, the later ones replace its value.
    for (double d : {0.1, -1.0 / 3.0, 1e-300, 5e-324, DBL_MAX, 123456789.125, 0.0}) {
        obj.SetField("d", d);
        // 7 is none of the tested values, so a read that left its output alone would be noticed.
        double back = 7;
        ASSERT_EQ(obj.GetField("d", &back), 1) << obj.GetFieldText("d");
        EXPECT_EQ(back, d) << obj.GetFieldText("d");
    }
}

struct BadNumberCase {
    const char* name;
    const char* text;
    // Whether the text converts to the type in the name; the types are judged separately, as one
    // text can fit some of them and not others.
    bool asULong;
    bool asUShort;
    bool asDouble;
};

class ConfigObjNumberText : public testing::TestWithParam<BadNumberCase> {};

TEST_P(ConfigObjNumberText, ConvertsOnlyWholeNumbersInRange)
{
    const BadNumberCase& c = GetParam();
    SCA_ConfigObj obj("Root");
    obj.AddField("v", c.text);
    // A refused conversion must leave the output alone, so callers can put a default there before
    // the call. 77 plays that default.
    SCA_ULONG ul = 77;
    SCA_USHORT us = 77;
    double d = 77;
    EXPECT_EQ(obj.GetField("v", &ul), c.asULong ? 1 : 0);
    EXPECT_EQ(obj.GetField("v", &us), c.asUShort ? 1 : 0);
    EXPECT_EQ(obj.GetField("v", &d), c.asDouble ? 1 : 0);
    if (!c.asULong) {
        EXPECT_EQ(ul, 77u);
    }
    if (!c.asUShort) {
        EXPECT_EQ(us, 77);
    }
    if (!c.asDouble) {
        EXPECT_EQ(d, 77);
    }
}

// The whole text has to be a number, though spaces around it are accepted. 65536 is one above the
// 16-bit limit and 4294967296 one above the 32-bit limit, so they drop out type by type while
// still fitting a double. "-1" is accepted for the unsigned types as well; the value it gives is
// not checked here. 1e999 is beyond the range of a double and is refused, not turned into
// infinity.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigObjNumberText,
                         testing::Values(BadNumberCase{"Empty", "", false, false, false},
                                         BadNumberCase{"TrailingLetters", "12abc", false, false, false},
                                         BadNumberCase{"Letters", "abc", false, false, false},
                                         BadNumberCase{"AboveUShort", "65536", true, false, true},
                                         BadNumberCase{"AboveULong", "4294967296", false, false, true},
                                         BadNumberCase{"MinusOne", "-1", true, true, true},
                                         BadNumberCase{"Spaces", " 42 ", true, true, true},
                                         BadNumberCase{"Fraction", "1.5", false, false, true},
                                         BadNumberCase{"DoubleOverflow", "1e999", false, false, false}),
                         [](const testing::TestParamInfo<BadNumberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConfigObjValues, MissingFieldLeavesOutputUntouched)
{
    SCA_ConfigObj obj("Root");
    obj.AddConfigObj("Child");
    SCA_ULONG ul = 9;
    EXPECT_EQ(obj.GetField("Absent", &ul), 0);
    // An object has no text to convert, so a numeric read of it fails just like a missing name.
    EXPECT_EQ(obj.GetField("Child", &ul), 0);
    EXPECT_EQ(ul, 9u);
}

TEST(ConfigObjValues, BufferReadCutsOnCharacterBoundary)
{
    SCA_ConfigObj obj("Root");
    // Four bytes, of which C3 A9 form one UTF-8 character.
    obj.AddField("t", "a\xc3\xa9z");
    // Room for two bytes and the terminator. A plain cut would keep "a" and C3, half a character,
    // so the text stops after "a". The call still returns 1, so the return value does not tell
    // that the text was shortened.
    char buf[3];
    ASSERT_EQ(obj.GetField("t", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a");
    char whole[5];
    ASSERT_EQ(obj.GetField("t", whole, sizeof whole), 1);
    EXPECT_STREQ(whole, "a\xc3\xa9z");
}

TEST(ConfigObjValues, SetFieldReplacesFirstOrAdds)
{
    SCA_ConfigObj obj("Root");
    obj.AddField("k", "first");
    obj.AddField("k", "second");
    // Replaces the value of the first "k" and leaves the second alone. The typed number also
    // overwrites the earlier text, since values are kept as text.
    EXPECT_EQ(obj.SetField("k", static_cast<SCA_ULONG>(5)), 1);
    EXPECT_EQ(Names(obj).size(), 2u);
    EXPECT_STREQ(obj.GetFieldText("k"), "5");
    EXPECT_EQ(obj.SetField("n", "new"), 1);
    EXPECT_EQ(obj.GetFieldCount(), 3u);
    std::string bytes("a\0b", 3);
    // The overload with a length keeps the zero byte, and reading into a std::string returns all 3
    // bytes, where a C text would end after "a".
    EXPECT_EQ(obj.SetField("n", bytes.data(), 3), 1);
    std::string back;
    ASSERT_EQ(obj.GetField("n", &back), 1);
    EXPECT_EQ(back, bytes);
}

// One entry's name and value replaced by texts of every length, short and
// long in turn, and by a part of its own text; bytes, zero bytes among them,
// and sizes follow, and a copy of the entry is equal to it.
TEST(ConfigObjValues, TextsOfAnyLengthReplaceEachOther)
{
    // Around the entry's own buffers, and around where a text moves from the
    // heap into the page pool (from 64 KiB with its two terminators), in
    // mappings of several sizes.
    const std::size_t lengths[] = {0, 1, 7, 21, 22, 23, 24, 29, 30, 31, 32, 33, 64, 300, 65533, 65534, 65535, 200000};
    // Names are C texts, so they are made without zero bytes; values get one at the indexes 3, 8,
    // 13 and so on.
    auto nameOf = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>('a' + i % 26));
        return s;
    };
    auto valueOf = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(i % 5 == 3 ? '\0' : static_cast<char>('A' + i % 26));
        return s;
    };
    // Built from pointer and length because the value holds zero bytes and would be cut at the
    // first one if taken as a C text.
    auto valueIn = [](const SCA_Field* f) { return std::string(f->GetValue(), f->GetValueLength()); };
    for (std::size_t from : lengths) {
        for (std::size_t to : lengths) {
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
            SCA_ConfigObj obj("Root");
            SCA_Field* f = nullptr;
            // A fresh object for each of the 18 x 18 pairs, so a replacement starts from a buffer
            // sized by the "from" text alone.
            ASSERT_EQ(obj.AddField(nameOf(from).c_str(), &f, 1, 0), 1);
            ASSERT_EQ(f->SetValue(valueOf(from).data(), static_cast<SCA_ULONG>(from)), 1);

            ASSERT_EQ(f->SetName(nameOf(to).c_str()), 1);
            ASSERT_EQ(f->SetValue(valueOf(to).data(), static_cast<SCA_ULONG>(to)), 1);
            EXPECT_EQ(std::string(f->GetName()), nameOf(to));
            EXPECT_EQ(f->GetNameLength(), to);
            EXPECT_EQ(valueIn(f), valueOf(to));
            // The byte after the value is a terminator even when the value has zero bytes inside,
            // so readers of C texts stay within the buffer. It also shows that a value of length 0
            // is an empty text and not null.
            EXPECT_EQ(f->GetValue()[to], '\0');
            // For a length of 300 this is 302 + 302 + 5 = 609.
            EXPECT_EQ(f->GetDataSize(), SCA_ULONG((to + 2) + (to + 2) + 5));

            SCA_Field other(nameOf(from).c_str());
            ASSERT_EQ(other.SetValue(valueOf(from).data(), static_cast<SCA_ULONG>(from)), 1);
            // The target already holds a text of the "from" length, so copying goes through the
            // same replacement of buffers as setting.
            ASSERT_EQ(other.CopyFrom(f), 1);
            EXPECT_EQ(other.IsEqual(f), 1);
            std::unique_ptr<SCA_Field> clone(f->Clone());
            ASSERT_TRUE(clone);
            EXPECT_EQ(clone->IsEqual(f), 1);

            if (to > 0) {
                // The new text lies inside the buffer it replaces and overlaps it by all but one
                // byte. Freeing or overwriting that buffer before the bytes are moved would damage
                // the source. With a length of 1 the new text is empty.
                ASSERT_EQ(f->SetName(f->GetName() + 1), 1);
                ASSERT_EQ(f->SetValue(f->GetValue() + 1, static_cast<SCA_ULONG>(to - 1)), 1);
                EXPECT_EQ(std::string(f->GetName()), nameOf(to).substr(1));
                EXPECT_EQ(valueIn(f), valueOf(to).substr(1));
            }
            // The copy keeps its text after f has changed, so the two do not share a buffer.
            EXPECT_EQ(valueIn(&other), valueOf(to));
            // Null takes the value away, which is different from setting an empty text. The cast
            // picks the text overload.
            ASSERT_EQ(f->SetValue(static_cast<const char*>(nullptr)), 1);
            EXPECT_EQ(f->GetValue(), nullptr);
            EXPECT_EQ(f->GetValueLength(), 0u);
        }
    }
}

// ------------------------------------------------------------- whole trees

// A tree with every kind of value and name the file form must carry.
void FillTree(SCA_ConfigObj& root)
{
    root.AddField("Text", "plain");
    root.AddField("Empty", "");
    // No value, next to the empty one above: the file has to keep the two apart.
    root.AddField("NoValue", static_cast<const char*>(nullptr));
    root.AddField("Lines", "one\ntwo\r\nthree\n");
    root.AddField("Seps", "\x01"
                          "a\x01\x01"
                          "b\x01");
    // Holds a real backslash followed by the letter n. If backslashes were not escaped on writing,
    // it would come back as a newline.
    root.AddField("Slashes", "C:\\dir\\n\\\\end\\");
    // Bytes that are not valid UTF-8 must pass unchanged, so nothing on the way may check or
    // repair the encoding.
    root.AddField("NotUtf8", "\xff\xfe\x80 \xc3");
    // Six bytes: z, two zeros, a newline, a backslash and the digit 0. The length is passed
    // because of the zeros, and the last two look like the escape of a zero byte.
    root.AddField("Binary", "z\0\0\n\\0", 6, 0);
    root.AddField("ULong", static_cast<SCA_ULONG>(4000000000u));
    root.AddField("Long", static_cast<SCA_LONG>(-7));
    root.AddField("UShort", static_cast<SCA_USHORT>(80));
    root.AddField("Short", static_cast<SCA_SHORT>(-80));
    root.AddField("U64", static_cast<SCA_UINT64>(1ull << 60));
    root.AddField("I64", static_cast<SCA_INT64>(-(1ll << 60)));
    root.AddField("Double", 0.1);
    root.AddField("Repeated", "1");
    // Equal names are allowed, and their order counts. "Child" is added twice further down for the
    // same reason, so a form that keyed entries by name would lose some.
    root.AddField("Repeated", "2");
    root.AddField("name with\nnewline\x01 and \\", "v");
    root.AddField("", "empty name");
    SCA_ConfigObj* a = root.AddConfigObj("Child");
    a->AddField("Inner", "x");
    // Holds two entries, which the damage cases for the count rely on when they look for "Deep"
    // followed by 2.
    SCA_ConfigObj* deep = a->AddConfigObj("Deep");
    deep->AddConfigObj("Empty child");
    deep->AddField("Leaf", "\n");
    SCA_ConfigObj* b = root.AddConfigObj("Child");
    b->AddField("Inner", "y");
    // A plain field after the nested objects, so a reader that loses its level on leaving a child
    // puts it in the wrong place.
    root.AddField("After", "last");
}

class ConfigObjFiles : public Sandbox {
protected:
    std::string SavedTree(const char* name = "cfg.bkx")
    {
        SCA_ConfigObj tree("UserConfig");
        FillTree(tree);
        std::string path = Path(name).string();
        // Save does not make directories, and some tests pass a name with a subdirectory.
        fs::create_directories(Path(name).parent_path());
        SCA_ULONG error = 99;
        // EXPECT and not ASSERT, because the fatal form returns without a value and can't stand in
        // a function that returns a string.
        EXPECT_EQ(tree.Save(path.c_str(), 1011, 9, &error), 1);
        EXPECT_EQ(error, SCA_CFG_ERR_NONE);
        return path;
    }
};

TEST_F(ConfigObjFiles, TreeSurvivesSaveAndLoadExactly)
{
    SCA_ConfigObj tree("UserConfig");
    FillTree(tree);
    std::string path = SavedTree();

    SCA_ConfigObj loaded("UserConfig");
    SCA_ULONG error = 99;
    ASSERT_EQ(loaded.Load(path.c_str(), &error), 1);
    EXPECT_EQ(error, SCA_CFG_ERR_NONE);
    EXPECT_EQ(loaded.IsEqualTree(&tree), 1);
    EXPECT_EQ(loaded.IsEqual(&tree), 1);
    // Type and version are stored in the file and taken over by the loading object; they match
    // what SavedTree passed.
    EXPECT_EQ(loaded.GetFileType(), 1011u);
    EXPECT_EQ(loaded.GetFileVersion(), 9u);
    EXPECT_EQ(loaded.GetTotalFieldCount(), tree.GetTotalFieldCount());

    SCA_ConfigObj* child = nullptr;
    ASSERT_EQ(loaded.GetField("Child", &child), 1);
    // Loaded children have to point to the object they were loaded into, as paths and removal
    // depend on the parent.
    EXPECT_EQ(child->GetParent(), &loaded);
    SCA_Field* noValue = nullptr;
    ASSERT_EQ(loaded.GetFieldByName("NoValue", &noValue), 1);
    EXPECT_EQ(noValue->GetValue(), nullptr);
    std::string binary;
    ASSERT_EQ(loaded.GetField("Binary", &binary), 1);
    EXPECT_EQ(binary, std::string("z\0\0\n\\0", 6));

    // Loading again into a filled object replaces its content. If it appended, the tree would now
    // hold the entries twice. This overload also names the file type it expects.
    ASSERT_EQ(loaded.Load(path.c_str(), 1011, &error), 1);
    EXPECT_EQ(loaded.IsEqualTree(&tree), 1);
}

// Records written without a tree give the file the tree's save gives, byte
// for byte (values without value, zero bytes, escapes, nested counts), and
// one text serves again after Clear.
TEST_F(ConfigObjFiles, RecordsWrittenWithoutATreeAreTheTreesFile)
{
    std::string fromTree = ReadFile(SavedTree());
    SCA_ConfigText text;
    for (int round = 0; round < 2; ++round) {
        text.Clear();
        // TakeEntries writes the entries of the tree and not its own record, so the root object is
        // opened and closed around it by hand.
        SCA_ConfigObj tree("UserConfig");
        FillTree(tree);
        ASSERT_EQ(text.Begin("UserConfig"), 1);
        ASSERT_EQ(text.TakeEntries(&tree), 1);
        ASSERT_EQ(text.End(), 1);
        std::string path = Path("text.bkx").string();
        SCA_ULONG error = 99;
        ASSERT_EQ(text.Save(path.c_str(), 1011, 9, &error, 0600), 1);
        EXPECT_EQ(error, SCA_CFG_ERR_NONE);
        EXPECT_EQ(ReadFile(path), fromTree) << "round " << round;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// Records are escaped as they are written, a word at a time: every byte the
// file escapes is escaped wherever it stands in a name or a value of any
// length (in a whole word, in the tail word that overlaps the bytes before
// it, in a text of under a word), among bytes above 0x7F, and the file is the
// tree's, byte for byte, and reads back as the same tree.
TEST_F(ConfigObjFiles, RecordsEscapeEveryByteWhereverItStands)
{
    const char escaped[] = {'\0', '\\', '\n', '\r'};
    const char fillers[] = {'a', '\x80', '\xDC', '\xFF'};
    SCA_ConfigObj tree("UserConfig");
    SCA_ConfigObj* values = tree.AddConfigObj("Values");
    SCA_ConfigObj* names = tree.AddConfigObj("Names");
    ASSERT_TRUE(values && names);
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (std::size_t e = 0; e < sizeof escaped; ++e) {
                // The filler changes with length and position: for length 5 and position 2 it is
                // (5 + 2) % 4 = 3, the byte FF. Most fillers are above 7F, where a comparison of
                // signed bytes or a word-wide test could go wrong.
                std::string text(length, fillers[(length + at) % sizeof fillers]);
                text[at] = escaped[e];
                // The key gives length, position and index of the escaped byte, so "5.2.0" is a
                // zero byte at position 2 of 5. That makes the keys unique and a difference easy
                // to trace.
                std::string key = std::to_string(length) + "." + std::to_string(at) + "." + std::to_string(e);
                ASSERT_EQ(values->AddField(key.c_str(), text.data(), static_cast<SCA_ULONG>(text.size()), 0), 1);
                // A name is a C text: every escaped byte but the zero.
                if (escaped[e] != 0) {
                    ASSERT_EQ(names->AddField(text.c_str(), key.data(), static_cast<SCA_ULONG>(key.size()), 0), 1);
                }
            }
        }
    }
    std::string treePath = Path("tree.bkx").string();
    SCA_ULONG error = 99;
    ASSERT_EQ(tree.Save(treePath.c_str(), 1011, 9, &error), 1);

    SCA_ConfigText text;
    ASSERT_EQ(text.Begin("UserConfig"), 1);
    ASSERT_EQ(text.TakeEntries(&tree), 1);
    ASSERT_EQ(text.End(), 1);
    std::string textPath = Path("text.bkx").string();
    ASSERT_EQ(text.Save(textPath.c_str(), 1011, 9, &error, 0600), 1);
    std::string fromText = ReadFile(textPath), fromTree = ReadFile(treePath);
    // Has to stop the test when the sizes differ: std::mismatch below gets no end for the second
    // text and would read past it if that were the shorter one.
    ASSERT_EQ(fromText.size(), fromTree.size());
    EXPECT_TRUE(fromText == fromTree) << "first difference at byte "
                                      << std::mismatch(fromText.begin(), fromText.end(), fromTree.begin()).first -
                                             fromText.begin();

    SCA_ConfigObj loaded("UserConfig");
    ASSERT_EQ(loaded.Load(textPath.c_str(), &error), 1);
    EXPECT_EQ(loaded.IsEqualTree(&tree), 1);
}

// Only a whole tree is written: a save with an object still open, or after
// a refused record, fails and leaves the file as it was.
TEST_F(ConfigObjFiles, RecordsOfAnUnfinishedTreeAreNotSaved)
{
    std::string path = SavedTree();
    std::string before = ReadFile(path);
    SCA_ConfigText open;
    ASSERT_EQ(open.Begin("UserConfig"), 1);
    ASSERT_EQ(open.Begin("Child"), 1);
    ASSERT_EQ(open.Text("Key", "value"), 1);
    // Closes "Child", the innermost open object, so "UserConfig" is still open when Save is
    // called.
    ASSERT_EQ(open.End(), 1);
    SCA_ULONG error = 0;
    EXPECT_EQ(open.Save(path.c_str(), 1011, 9, &error, 0600), 0);
    EXPECT_EQ(error, SCA_CFG_ERR_IO);

    SCA_ConfigText refused;
    ASSERT_EQ(refused.Begin("UserConfig"), 1);
    EXPECT_EQ(refused.Text(nullptr, "value"), 0);
    // One refused record spoils the whole text: the End that would otherwise match Begin fails
    // too, and so does Save. Callers may therefore check the last result alone.
    EXPECT_EQ(refused.End(), 0);
    EXPECT_EQ(refused.Save(path.c_str(), 1011, 9, &error, 0600), 0);

    SCA_ConfigText twoRoots;
    ASSERT_EQ(twoRoots.Begin("UserConfig"), 1);
    ASSERT_EQ(twoRoots.End(), 1);
    // A text has one root. The second Begin is refused, and that also blocks the save of the first
    // root, although it was complete.
    EXPECT_EQ(twoRoots.Begin("Other"), 0);
    EXPECT_EQ(twoRoots.Save(path.c_str(), 1011, 9, &error, 0600), 0);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ConfigObjFiles, TreeSurvivesMemoryStore)
{
    SCA_ConfigObj tree("DupState");
    FillTree(tree);
    SCA_StringStor out;
    ASSERT_EQ(out.CreateMemory(), 1);
    ASSERT_EQ(tree.Serialize(&out), 1);
    // A string right behind the tree shows that reading stops exactly at the tree's end and leaves
    // the store ready for the next reader.
    ASSERT_EQ(out.WriteString("after the tree"), 1);
    ASSERT_EQ(out.Close(), 1);

    SCA_StringStor in;
    ASSERT_EQ(in.OpenMemory(out.GetMemory().data(), out.GetMemory().size()), 1);
    SCA_ConfigObj back("Mine");
    // Content is replaced but the object keeps its own name. IsEqualTree still answers 1, so it
    // does not compare the names of the two roots.
    ASSERT_EQ(back.Deserialize(&in), 1);
    EXPECT_EQ(back.IsEqualTree(&tree), 1);
    EXPECT_STREQ(back.GetName(), "Mine");
    EXPECT_STREQ(in.GetNextString(), "after the tree");

    // Every shorter store is refused and leaves nothing behind.
    const std::string& data = out.GetMemory();
    // WriteString ends its string with a newline, so 15 bytes are taken off to find where the tree
    // ends. The largest cut then lacks just the last byte of the tree.
    std::size_t treeEnd = data.size() - std::strlen("after the tree\n");
    for (std::size_t cut = 0; cut < treeEnd; ++cut) {
        SCA_StringStor part;
        part.OpenMemory(data.data(), cut);
        SCA_ConfigObj half("Half");
        // Shows that a failed read also drops what was there before. The object ends up empty, not
        // with old or half-read entries.
        half.AddField("Stale", "x");
        ASSERT_EQ(half.Deserialize(&part), 0) << cut;
        ASSERT_EQ(half.GetFieldCount(), 0u) << cut;
    }
}

TEST_F(ConfigObjFiles, DeepNestingIsRefusedWhenRead)
{
    // 300 objects, each announcing one entry and holding the next, with one field in the
    // innermost. The records and counts are well formed, so the depth alone is the reason for
    // refusal; without a limit, such data could use up the stack of a recursive reader.
    std::string data;
    for (int i = 0; i < 300; ++i)
        data += std::string("O") + "n\\0" + "1\n";
    data += "Fk\\0v\n";
    SCA_StringStor in;
    ASSERT_EQ(in.OpenMemory(data.data(), data.size()), 1);
    SCA_ConfigObj obj("Root");
    EXPECT_EQ(obj.Deserialize(&in), 0);
    EXPECT_EQ(obj.GetFieldCount(), 0u);
}

TEST_F(ConfigObjFiles, CutFileIsRefusedAndKeptAside)
{
    std::string path = SavedTree();
    const std::string whole = ReadFile(path);
    ASSERT_GT(whole.size(), 100u);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // Without this the next copy would get the name ".bad.1", and the check of ".bad" would
        // read an old one.
        fs::remove(path + ".bad"); // the copy of the previous cut
        WriteFile("cfg.bkx", whole.substr(0, cut));
        SCA_ConfigObj obj("UserConfig");
        obj.AddField("Default", "kept?");
        SCA_ULONG error = 0;
        ReportCatcher reports;
        // Holds from the empty file up to one that lacks a single byte, so the format has to show
        // its own end; a cut at the end of a line must not pass as a smaller tree.
        ASSERT_EQ(obj.Load(path.c_str(), &error), 0) << "cut at " << cut;
        ASSERT_EQ(error, SCA_CFG_ERR_FORMAT) << cut;
        ASSERT_EQ(obj.GetFieldCount(), 0u) << cut;
        ASSERT_TRUE(reports.Has(SCA_LEVEL_ERROR, path)) << cut;
        ASSERT_TRUE(reports.Has(SCA_LEVEL_ERROR, ".bad")) << cut;
        // The damaged file is moved away, not copied, so a later save starts from a free name and
        // can't overwrite the evidence.
        ASSERT_FALSE(fs::exists(path)) << cut;
        ASSERT_EQ(ReadFile(path + ".bad"), whole.substr(0, cut)) << cut;
    }
}

TEST_F(ConfigObjFiles, EveryDamagedLoadKeepsItsOwnCopy)
{
    std::string path = SavedTree();
    const std::string whole = ReadFile(path);
    const std::vector<std::string> damaged = {whole.substr(0, 20), whole.substr(0, 40), "not a configuration"};
    for (const std::string& text : damaged) {
        WriteFile("cfg.bkx", text);
        SCA_ConfigObj obj("UserConfig");
        ReportCatcher reports;
        SCA_ULONG error = 0;
        ASSERT_EQ(obj.Load(path.c_str(), &error), 0);
    }
    // Nothing is removed between the loads, so the copies take ".bad", ".bad.1" and ".bad.2" in
    // the order of the damage, and an earlier copy is not overwritten.
    EXPECT_EQ(ReadFile(path + ".bad"), damaged[0]);
    EXPECT_EQ(ReadFile(path + ".bad.1"), damaged[1]);
    EXPECT_EQ(ReadFile(path + ".bad.2"), damaged[2]);
    EXPECT_FALSE(fs::exists(path));
}

// Copies kept at every replacement of a file stay bounded: the newest ten,
// numbered in the order they were made; names the program does not make
// are left alone.
TEST_F(ConfigObjFiles, KeptCopiesAreTheNewestTenInTheirOrder)
{
    std::string path = SavedTree();
    // The leading zeros make this a foreign name. If it counted as number 7, the first copy below
    // would be 8 and not 4.
    WriteFile("cfg.bkx.bad.007", "not a copy of ours");
    WriteFile("cfg.bkx.bad.notes", "not a copy of ours");
    fs::create_directories(Path("cfg.bkx.bad.3")); // takes its number, never removed
    // Without copies there, the first is "<file>.bad", the next ".bad.1".
    std::string first, second;
    WriteFile("other.bkx", "first");
    // With 0 as second argument the file is copied and stays in place, so the same file can be
    // kept twice; 1 moves it away. The name chosen comes back in the last argument.
    ASSERT_EQ(SCA_ConfigObj::KeepAside(Path("other.bkx").c_str(), 0, &first), 1);
    ASSERT_EQ(SCA_ConfigObj::KeepAside(Path("other.bkx").c_str(), 0, &second), 1);
    EXPECT_EQ(first, Path("other.bkx.bad").string());
    EXPECT_EQ(second, Path("other.bkx.bad.1").string());
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i) {
        WriteFile("cfg.bkx", "state " + std::to_string(i));
        std::string aside;
        ASSERT_EQ(SCA_ConfigObj::KeepAside(path.c_str(), 0, &aside), 1) << i;
        EXPECT_EQ(ReadFile(aside), "state " + std::to_string(i));
        names.push_back(aside);
    }
    // Numbered after the highest there, the directory's 3.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(names[i], path + ".bad." + std::to_string(4 + i));
    // The 14 copies carry the numbers 4 to 17. The first four, 4 to 7, have been dropped, and 8 to
    // 17 are the ten that stay.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(fs::exists(names[i]), i >= 4) << names[i];
    EXPECT_TRUE(fs::is_directory(Path("cfg.bkx.bad.3")));
    EXPECT_EQ(ReadFile(Path("cfg.bkx.bad.007").string()), "not a copy of ours");
    EXPECT_EQ(ReadFile(Path("cfg.bkx.bad.notes").string()), "not a copy of ours");
    // Moved aside, the file itself goes; the numbers go on.
    std::string aside;
    // Number 18 pushes out the oldest copy, number 8 or names[4], and number 9 becomes the oldest.
    ASSERT_EQ(SCA_ConfigObj::KeepAside(path.c_str(), 1, &aside), 1);
    EXPECT_EQ(aside, path + ".bad.18");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(names[4]));
    EXPECT_TRUE(fs::exists(names[5]));
}

struct CorruptCase {
    const char* name;
    // Gets the bytes of an intact file and returns the bytes to put in its place.
    std::function<std::string(const std::string&)> damage;
};

// WithParamInterface instead of TestWithParam, since the fixture already derives from a test class
// through ConfigObjFiles and must not get a second test base.
class ConfigObjCorrupt : public ConfigObjFiles, public testing::WithParamInterface<CorruptCase> {};

TEST_P(ConfigObjCorrupt, IsRefusedWithReport)
{
    std::string path = SavedTree();
    std::string damaged = GetParam().damage(ReadFile(path));
    WriteFile("cfg.bkx", damaged);
    SCA_ConfigObj obj("UserConfig");
    SCA_ULONG error = 0;
    ReportCatcher reports;
    EXPECT_EQ(obj.Load(path.c_str(), &error), 0);
    EXPECT_EQ(error, SCA_CFG_ERR_FORMAT);
    EXPECT_EQ(obj.GetFieldCount(), 0u);
    // The report has to name the file, so that the user can find it, and the kept copy has to hold
    // the damaged bytes unchanged.
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_ConfigObj::Load: Configuration file " + path + " is damaged"));
    EXPECT_EQ(ReadFile(path + ".bad"), damaged);
    EXPECT_FALSE(fs::exists(path));
}

// A text without the pattern comes back unchanged. It would then load well and fail the test, so a
// pattern that no longer fits the file form does not go unnoticed.
std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to)
{
    std::size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// In the file, a backslash and 0 stand between a name and its value or count. CountTooHigh says 9
// entries where 2 follow, so the reader meets the wrong records; TrailingData adds a record that
// is valid by itself but stands after the end of the tree. The newline in the UnknownRecord
// pattern ties it to the start of a record.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigObjCorrupt,
    testing::Values(
        CorruptCase{"WrongMagic", [](const std::string& s) { return ReplaceFirst(s, "PELMR", "PELMX"); }},
        CorruptCase{"UnknownFormat", [](const std::string& s) { return ReplaceFirst(s, "CONFIG 1 ", "CONFIG 2 "); }},
        CorruptCase{"NotAConfiguration", [](const std::string&) { return std::string("hello world\n"); }},
        CorruptCase{"TrailingData", [](const std::string& s) { return s + "Fextra\\0x\n"; }},
        CorruptCase{"BadEscape", [](const std::string& s) { return ReplaceFirst(s, "\\n", "\\q"); }},
        CorruptCase{"UnknownRecord", [](const std::string& s) { return ReplaceFirst(s, "\nFText", "\nXText"); }},
        CorruptCase{"CountTooHigh", [](const std::string& s) { return ReplaceFirst(s, "Deep\\02", "Deep\\09"); }},
        CorruptCase{"CountNotANumber", [](const std::string& s) { return ReplaceFirst(s, "Deep\\02", "Deep\\0x"); }},
        CorruptCase{"ValueSeparatorMissing",
                    [](const std::string& s) { return ReplaceFirst(s, "FText\\0", "FText"); }}),
    [](const testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigObjFiles, MissingFileIsNoDamage)
{
    SCA_ConfigObj obj("UserConfig");
    obj.AddField("Default", "x");
    SCA_ULONG error = 0;
    ReportCatcher reports;
    std::string path = Path("absent.bkx").string();
    EXPECT_EQ(obj.Load(path.c_str(), &error), 0);
    // A missing file has its own error, so callers can treat a first start differently from
    // damage. The defaults put in before the call are gone all the same and have to be set after
    // it.
    EXPECT_EQ(error, SCA_CFG_ERR_NOT_FOUND);
    EXPECT_EQ(obj.GetFieldCount(), 0u);
    EXPECT_FALSE(fs::exists(path + ".bad"));
    EXPECT_FALSE(reports.Has(SCA_LEVEL_ERROR, ""));
}

TEST_F(ConfigObjFiles, OtherFileTypeIsRefusedButNotMoved)
{
    std::string path = SavedTree();
    SCA_ConfigObj obj("ClsReportIndex");
    SCA_ULONG error = 0;
    ReportCatcher reports;
    // The file was saved as type 1011 and is asked for as 1017. It is intact and may belong to
    // another user of the format, so it is refused with a report but stays where it is.
    EXPECT_EQ(obj.Load(path.c_str(), 1017, &error), 0);
    EXPECT_EQ(error, SCA_CFG_ERR_FILE_TYPE);
    EXPECT_EQ(obj.GetFieldCount(), 0u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".bad"));
}

TEST_F(ConfigObjFiles, FailedSaveLeavesOldFile)
{
    std::string path = SavedTree("ro/cfg.bkx");
    const std::string before = ReadFile(path);
    // The directory belongs to the user who saves, who may no longer write
    // in it; under root the save runs as an ordinary user, since root
    // ignores directory permissions.
    fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Path("ro").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    // Owner may read and enter but not create or rename entries. Set after the change of owner, so
    // that it applies to the user who saves.
    ASSERT_EQ(::chmod(Path("ro").c_str(), 0500), 0);
    int failed = RunUnprivileged([&] {
        SCA_ConfigObj other("UserConfig");
        other.AddField("Changed", "yes");
        SCA_ULONG error = 0;
        ReportCatcher reports;
        // The returned number tells which check failed: 1 the save succeeded, 2 the error was a
        // different one, 3 the report did not name the file.
        if (other.Save(path.c_str(), 1011, 9, &error) != 0)
            return 1;
        if (error != SCA_CFG_ERR_IO)
            return 2;
        return reports.Has(SCA_LEVEL_ERROR, path) ? 0 : 3;
    });
    EXPECT_EQ(failed, 0);
    ::chmod(Path("ro").c_str(), 0700);
    EXPECT_EQ(ReadFile(path), before);
    // One entry means that the failed save left no temporary file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("ro")), fs::directory_iterator()), 1);
}

TEST_F(ConfigObjFiles, SaveIntoMissingDirectoryFails)
{
    SCA_ConfigObj obj("UserConfig");
    SCA_ULONG error = 0;
    ReportCatcher reports;
    // The missing directory is an error of the save, not something it creates.
    EXPECT_EQ(obj.Save(Path("none/cfg.bkx").c_str(), 1011, 9, &error), 0);
    EXPECT_EQ(error, SCA_CFG_ERR_IO);
}

TEST_F(ConfigObjFiles, SaveReplacesWholeFileAndKeepsOrSetsMode)
{
    std::string path = SavedTree();
    struct stat st;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    SCA_ConfigObj small("UserConfig");
    small.AddField("Only", "one");
    // Without a mode argument the file keeps the permissions it had, 0640, though its content is
    // replaced as a whole. Being shorter than the old tree, it would show leftovers if it were
    // overwritten in place.
    ASSERT_EQ(small.Save(path.c_str(), 1011, 10), 1);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    SCA_ConfigObj back("UserConfig");
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_EQ(back.IsEqualTree(&small), 1);
    EXPECT_EQ(back.GetFileVersion(), 10u);

    // A mode given to Save wins over the one the existing file has.
    ASSERT_EQ(small.Save(path.c_str(), 1011, 10, nullptr, 0600), 1);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    std::string secret = Path("secret.bkx").string();
    SCA_ConfigObj holder("Secrets");
    // A mode set on the object serves a later Save that names none, here for a file that does not
    // exist yet.
    holder.SetFileMode(0600);
    ASSERT_EQ(holder.Save(secret.c_str(), 1011, 9), 1);
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 3); // home + 2 files
}

// ---------------------------------------------------------------- deep copies

TEST(ConfigObjCopies, CloneIsDeepAndIndependent)
{
    SCA_ConfigObj tree("Root");
    FillTree(tree);
    SCA_ConfigObj* clone = tree.CloneObj();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->IsEqual(&tree), 1);
    SCA_ConfigObj* child = nullptr;
    ASSERT_EQ(clone->GetField("Child", &child), 1);
    // The children of the clone must point into the clone. A parent copied from the source would
    // tie the two trees together.
    EXPECT_EQ(child->GetParent(), clone);
    // Changed through the clone, and the source still reads "x" below, so no nested object is
    // shared. The clone belongs to the caller, who deletes it.
    child->SetField("Inner", "changed");
    EXPECT_EQ(clone->IsEqualTree(&tree), 0);
    SCA_ConfigObj* original = nullptr;
    tree.GetField("Child", &original);
    EXPECT_STREQ(original->GetFieldText("Inner"), "x");
    delete clone;

    SCA_ConfigObj copy("Other");
    // SetContent takes the entries and keeps the name "Other", while CopyFrom further down takes
    // the name as well. CopyFrom refuses a plain field, which has no entries to give.
    ASSERT_EQ(copy.SetContent(&tree), 1);
    EXPECT_STREQ(copy.GetName(), "Other");
    EXPECT_EQ(copy.IsEqualTree(&tree), 1);
    ASSERT_EQ(copy.CopyFrom(&tree), 1);
    EXPECT_STREQ(copy.GetName(), "Root");
    SCA_Field plain("p");
    EXPECT_EQ(copy.CopyFrom(&plain), 0);
}

TEST(ConfigObjCopies, ContentFromOwnChild)
{
    SCA_ConfigObj root("Root");
    root.AddField("Top", "t");
    SCA_ConfigObj* child = root.AddConfigObj("Child");
    child->AddField("Inner", "i");
    // The source is part of what gets replaced. Its entries have to be copied before the old ones
    // are deleted, or they would be read after being freed. The child itself is gone afterwards,
    // so the pointer must not be used again.
    ASSERT_EQ(root.SetContent(child), 1);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(root.GetHead()->GetParent(), &root);
}

// ------------------------------------------------------------------ data root

class DataRootTest : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        for (const char* var : {"XDG_DATA_HOME", "HOME"}) {
            // Taken before a test changes them. The optional keeps an unset variable apart from
            // one set to an empty text, so that TearDown can unset it again.
            const char* v = std::getenv(var);
            m_saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (auto& [var, value] : m_saved) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        Sandbox::TearDown();
    }
    // Name and former value of each variable, restored before the sandbox is taken down.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DataRootTest, FollowsEnvironmentAndCreatesPrivateDirectory)
{
    std::string custom = Path("custom/root").string();
    // This variable names the directory itself and nothing is appended to it. Both levels of
    // "custom/root" are missing and get created, the last with access for its owner alone.
    setenv("PELMR_HOME", custom.c_str(), 1);
    EXPECT_EQ(std::string(SCA_GetDataRoot()), custom);
    struct stat st;
    ASSERT_EQ(::stat(custom.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    unsetenv("PELMR_HOME");
    // Next in line, with "pelmr" added below it. The answer follows the change made within one
    // process, so the path is worked out anew and not remembered from the first call.
    setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
    EXPECT_EQ(SCA_GetDataRootPath(), Path("xdg").string() + "/pelmr");
    EXPECT_TRUE(fs::is_directory(Path("xdg/pelmr")));

    unsetenv("XDG_DATA_HOME");
    // The last choice, used when the other two are unset. The whole chain of directories below
    // HOME is created on the way.
    setenv("HOME", Path("userhome").c_str(), 1);
    EXPECT_EQ(std::string(SCA_GetDataRoot()), Path("userhome").string() + "/.local/share/pelmr");
    EXPECT_TRUE(fs::is_directory(Path("userhome/.local/share/pelmr")));
}

} // namespace
