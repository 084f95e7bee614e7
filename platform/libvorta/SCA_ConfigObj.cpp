/*
 * Builds, searches, compares, copies and stores trees of named values. An object keeps its entries
 * in a linked list, and an entry is either a plain field, whose value is kept as bytes, or another
 * object. Typed writes turn numbers into decimal text and typed reads parse that text back. A file
 * is a header line and then one record per entry in depth-first order, an object's record giving
 * the number of its direct entries, so that no closing record is needed. Reading a file and
 * deciphering build the new tree aside and hand its entries over once it is whole. The two sinks
 * take the same calls, one making a tree and the other the file's text, and both remember a
 * failure.
 */
#include "SCA_ConfigObj.h"

#include "SCA_ConfigCodec.h"
#include "SCA_ConfigSink.h"
#include "SCA_Digest.h"
#include "SCA_NetLimits.h"
#include "SCA_Report.h"
#include "SCA_SecretBox.h"
#include "SCA_StringStor.h"
#include "SCA_WipeGuard.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define CFG_REPORT(level, ...) SCA_GetReportFunction("SCA_ConfigObj.h", __LINE__)(level, __VA_ARGS__)

namespace {

// The scan format in LoadFile spells this word out again, so the two must change together.
constexpr char kMagic[] = "PELMR-CONFIG";
constexpr unsigned kFormatVersion = 1;
// Deeper trees are refused when read: no file or message needs them, and a
// hostile one must not exhaust the stack of the code that walks trees.
constexpr std::size_t kMaxDepth = 256;

// The first byte of a record tells its kind. An object is 'O', name, zero byte, decimal entry
// count; a field with a value is 'F', name, zero byte, value; a field without one is 'N' and the
// name alone. Files already written depend on these letters.
constexpr char kRecObject = 'O';
constexpr char kRecField = 'F';
constexpr char kRecNoValue = 'N';

// Reads a whole decimal text as an integer of `bits` bits, accepting both
// the signed and the unsigned range of that width; the result is the bits.
bool ParseInteger(const char* text, std::size_t length, unsigned bits, std::uint64_t* out)
{
    // A zero byte inside the value would make it read differently as a C string than as counted
    // bytes, so such a value is no number.
    if (!text || length == 0 || std::memchr(text, 0, length))
        return false;
    const char* p = text;
    const char* end = text + length;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (p < end && *p == '+')
        ++p;
    bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return false;
    std::uint64_t magnitude = 0;
    // For an unsigned type from_chars takes neither blanks nor signs, which is why both are
    // stripped above. It reports a value beyond 64 bits through ec, and stop falls short of end
    // for a text such as "12a".
    auto [stop, ec] = std::from_chars(p, end, magnitude);
    if (ec != std::errc() || stop != end)
        return false;
    // Shifting a 64-bit one by 64 is undefined, so the full width is its own case. For 16 bits the
    // limits are 65535 upwards and 32768 below zero.
    std::uint64_t maxUnsigned = bits == 64 ? UINT64_MAX : (std::uint64_t(1) << bits) - 1;
    std::uint64_t maxNegative = std::uint64_t(1) << (bits - 1);
    // A negative number is kept as its two's complement bits within the width. With 16 bits, "-1"
    // gives 65535, which a signed target reads as -1 again and an unsigned one as 65535; "-32769"
    // is refused.
    if (negative) {
        if (magnitude > maxNegative)
            return false;
        *out = (0 - magnitude) & maxUnsigned;
    } else {
        if (magnitude > maxUnsigned)
            return false;
        *out = magnitude;
    }
    return true;
}

bool ParseDouble(const char* text, std::size_t length, double* out)
{
    // strtod is given no length and reads up to the terminator, so text must end with a zero byte
    // at text[length]. Refusing earlier zero bytes makes both ends agree.
    if (!text || length == 0 || std::memchr(text, 0, length))
        return false;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so an old ERANGE has to
    // go first.
    errno = 0;
    double v = std::strtod(text, &stop);
    if (stop == text)
        return false;
    while (*stop == ' ' || *stop == '\t')
        ++stop;
    // Underflow still gives the nearest double; overflow gives no number.
    if (*stop != 0 || (errno == ERANGE && std::fabs(v) == HUGE_VAL))
        return false;
    *out = v;
    return true;
}

// Shortest decimal text that reads back as exactly the same double.
std::size_t FormatDouble(double value, char* buffer, std::size_t size)
{
    // to_chars writes no terminator, so callers must use the returned length and not treat the
    // buffer as a C string. The value 0.1 gives the three characters "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + size, value);
    if (ec != std::errc())
        return static_cast<std::size_t>(std::snprintf(buffer, size, "%.17g", value));
    return static_cast<std::size_t>(end - buffer);
}

bool ParseCount(const char* text, std::size_t length, SCA_ULONG* out)
{
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so one range check
    // after the loop is sufficient. Signs and blanks are refused, unlike in ParseInteger.
    if (length == 0 || length > 10)
        return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (v > UINT32_MAX)
        return false;
    *out = static_cast<SCA_ULONG>(v);
    return true;
}

const char* StoreErrorText(const SCA_StringStor& store)
{
    switch (store.GetError()) {
    case SCA_STOR_ERR_FORMAT: return "a string is cut or badly escaped";
    case SCA_STOR_ERR_TOO_LONG: return "a line is longer than a configuration holds";
    case SCA_STOR_ERR_IO: return std::strerror(store.GetErrno());
    default: return "the file ends before the configuration does";
    }
}

} // namespace

SCA_ConfigObj::SCA_ConfigObj(const char* name) : SCA_Field(name, nullptr)
{
    m_type = SCA_FIELD_TYPE_OBJECT;
}

SCA_ConfigObj::~SCA_ConfigObj() = default;

// ---------------------------------------------------------------- entry slots

SCA_ULONG SCA_ConfigObj::GetDataSize()
{
    SCA_ULONG size = m_nameSize + 11;
    for (SCA_Field* f = m_fields.GetHead(); f; f = f->GetNext())
        size += f->GetDataSize();
    return size;
}

int SCA_ConfigObj::FindConfigObj(const char* name, SCA_ConfigObj** obj)
{
    if (obj)
        *obj = nullptr;
    if (!name)
        return 0;
    // Only child objects are looked at, so a plain field of the same name does not hide one.
    // Comparing the first character saves most calls of strcmp; the first match in list order
    // wins.
    for (SCA_Field* f = m_fields.GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj() && f->GetName()[0] == name[0] && std::strcmp(f->GetName(), name) == 0) {
            if (obj)
                *obj = static_cast<SCA_ConfigObj*>(f);
            return 1;
        }
    }
    return 0;
}

int SCA_ConfigObj::FindField(const char* name, SCA_Field** field)
{
    SCA_Field* f = m_fields.GetListItem(name);
    if (field)
        *field = f;
    return f ? 1 : 0;
}

SCA_ULONG SCA_ConfigObj::GetTotalFieldCount()
{
    // The object counts itself, so an empty one gives 1. GetFieldCount, by contrast, is what the
    // file and wire forms write as the number of direct entries.
    SCA_ULONG count = 1;
    for (SCA_Field* f = m_fields.GetHead(); f; f = f->GetNext())
        count += f->GetTotalFieldCount();
    return count;
}

int SCA_ConfigObj::CopyFrom(SCA_Field* src)
{
    if (!src || !src->IsConfigObj())
        return 0;
    if (src == this)
        return 1;
    // src may lie inside this object, in which case SetContent deletes it along with the old
    // entries. The name is therefore copied before, and src is not touched afterwards.
    std::string name = src->GetName();
    if (!SetContent(static_cast<SCA_ConfigObj*>(src)))
        return 0;
    return SetName(name.c_str());
}

int SCA_ConfigObj::WriteText(char*, SCA_ULONG, SCA_ULONG*)
{
    return 0;
}

int SCA_ConfigObj::ReadText(const char*, SCA_ULONG*, SCA_ConfigObj*)
{
    return 0;
}

// Compares the names of the two objects and leaves the entries to IsEqualTree, which does not look
// at the names of the objects it is called on.
int SCA_ConfigObj::IsEqual(SCA_Field* other)
{
    if (!other)
        return 0;
    if (!other->IsConfigObj()) {
        CFG_REPORT(SCA_LEVEL_DEBUG, "Different field type");
        return 0;
    }
    if (std::strcmp(GetName(), other->GetName()) != 0) {
        CFG_REPORT(SCA_LEVEL_DEBUG, "Different field name");
        return 0;
    }
    return IsEqualTree(static_cast<SCA_ConfigObj*>(other));
}

SCA_Field* SCA_ConfigObj::Clone()
{
    return CloneObj();
}

// --------------------------------------------------------------------- adding

int SCA_ConfigObj::IsDuplicate(const char* name, int reportNumber)
{
    // The check number in the report tells which AddField overload refused the name; it has no
    // effect on the result.
    if (!m_fields.GetListItem(name))
        return 0;
    CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField(%d): Duplicate field name - %s", reportNumber, name);
    return 1;
}

// An entry joins one list at a time, and an object never goes below itself.
int SCA_ConfigObj::CanTake(SCA_Field* field)
{
    if (!field)
        return 0;
    // A lone entry has no neighbours; its parent's head tells it apart.
    bool linked = field->m_next || field->m_prev || (field->m_parent && field->m_parent->m_fields.GetHead() == field);
    if (linked) {
        CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField: Field is already in an object - %s", field->GetName());
        return 0;
    }
    // Walks from this object up to the root. If A holds B, adding A to B finds A on the way up and
    // is refused; otherwise the tree would become a ring and every recursive walk would run on
    // without end. Adding an object to itself is caught in the first step.
    for (SCA_Field* up = this; up; up = up->m_parent) {
        if (up == field) {
            CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField: Object cannot hold itself - %s", field->GetName());
            return 0;
        }
    }
    return 1;
}

int SCA_ConfigObj::AddField(SCA_Field* field)
{
    if (!CanTake(field))
        return 0;
    field->m_parent = this;
    return m_fields.AddItemToTail(field);
}

int SCA_ConfigObj::AddField(SCA_Field* field, int check)
{
    if (!CanTake(field))
        return 0;
    // Entries with an empty name are exempt from the duplicate check, so several of them can stand
    // in one object.
    if (check && field->GetName()[0] && IsDuplicate(field->GetName(), 13))
        return 0;
    field->m_parent = this;
    return m_fields.AddItemToTail(field);
}

int SCA_ConfigObj::AddField(SCA_Field* field, int check, int setParent)
{
    if (!CanTake(field))
        return 0;
    if (check && field->GetName()[0] && IsDuplicate(field->GetName(), 14))
        return 0;
    if (setParent)
        field->m_parent = this;
    return m_fields.AddItemToTail(field);
}

int SCA_ConfigObj::AddField(const char* name, SCA_Field* field, int check)
{
    if (!CanTake(field))
        return 0;
    // A null name keeps the field's own name and skips the duplicate check. The renaming comes
    // after the checks, so a field refused by them still has its old name.
    if (check && name && IsDuplicate(name, 12))
        return 0;
    if (name && !field->SetName(name))
        return 0;
    field->m_parent = this;
    return m_fields.AddItemToTail(field);
}

int SCA_ConfigObj::AddField(const char* name, SCA_Field** field, int atTail, int check)
{
    // Without check neither an empty nor a repeated name is refused, as Decoder needs it: a tree
    // from the wire keeps its entries as they came.
    if (check) {
        if (!name || !name[0]) {
            CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField: Invalid field name.");
            return 0;
        }
        if (IsDuplicate(name, 15))
            return 0;
    }
    // Allocation can fail in two ways: new gives null, or the entry exists but its status is 0.
    // Both must be checked before linking, and deleting a null pointer is harmless.
    SCA_Field* f = new (std::nothrow) SCA_Field(name, this);
    if (!f || f->GetStatus() == 0) {
        delete f;
        CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddField : Cannot create field object");
        return 0;
    }
    if (atTail)
        m_fields.AddItemToTail(f);
    else
        m_fields.AddItemToHead(f);
    // The pointer handed out still belongs to the list. On failure *field is not written, so the
    // caller has to look at the result first.
    if (field)
        *field = f;
    return 1;
}

namespace {
// A heap block as the C library's allocator hands it out: the size asked for
// and its own word, rounded up to 16 bytes, at least 32.
std::size_t HeapBlock(std::size_t bytes)
{
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: a request of 40
    // bytes gives 63, cut to 48, while one of 10 gives 32.
    std::size_t block = (bytes + 8 + 15) & ~static_cast<std::size_t>(15);
    return block < 32 ? 32 : block;
}
} // namespace

// Estimates what one decoded entry costs, which the decoder adds up without building the tree. It
// has to follow the way entries are allocated: if the inline sizes or the spare bytes change,
// these sums must change as well.
std::size_t SCA_ConfigObj::EntryHeapBytes(int object, std::size_t nameLength, int hasValue, std::size_t valueLength)
{
    std::size_t bytes = HeapBlock(object ? sizeof(SCA_ConfigObj) : sizeof(SCA_Field));
    // A name or value is kept in the entry itself up to its inline size,
    // terminator and spare byte included.
    if (nameLength + 2 > kInlineName)
        bytes += HeapBlock(nameLength + 2);
    if (!object && hasValue && valueLength + 2 > kInlineValue)
        bytes += HeapBlock(valueLength + 2);
    return bytes;
}

// The common end of the typed AddField overloads. The field is linked first and given its value
// second, so a failed SetValue has to take it out of the list again; otherwise a field without its
// value would stay behind.
int SCA_ConfigObj::AddNewField(const char* name, const void* bytes, std::size_t length, int check)
{
    SCA_Field* f = nullptr;
    if (!AddField(name, &f, 1, check))
        return 0;
    if (!f->SetValue(bytes, static_cast<SCA_ULONG>(length))) {
        m_fields.DeleteListItem(f);
        return 0;
    }
    return 1;
}

int SCA_ConfigObj::AddField(const char* name, const char* text, int check)
{
    if (!text)
        return AddNewField(name, nullptr, 0, check);
    return AddNewField(name, text, std::strlen(text), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_LONG value, int check)
{
    // The longest 32-bit number, -2147483648, has 11 characters, so 16 are enough and the error
    // code of to_chars need not be looked at. No terminator is written; the length comes from the
    // returned end.
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return AddNewField(name, text, static_cast<std::size_t>(end - text), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_ULONG value, int check)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return AddNewField(name, text, static_cast<std::size_t>(end - text), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_USHORT value, int check)
{
    return AddField(name, static_cast<SCA_ULONG>(value), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_SHORT value, int check)
{
    return AddField(name, static_cast<SCA_LONG>(value), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_UINT64 value, int check)
{
    // Both -9223372036854775808 and 18446744073709551615 have 20 characters, so 24 hold any 64-bit
    // number.
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return AddNewField(name, text, static_cast<std::size_t>(end - text), check);
}

int SCA_ConfigObj::AddField(const char* name, SCA_INT64 value, int check)
{
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return AddNewField(name, text, static_cast<std::size_t>(end - text), check);
}

int SCA_ConfigObj::AddField(const char* name, double value, int check)
{
    char text[64];
    std::size_t n = FormatDouble(value, text, sizeof text);
    return AddNewField(name, text, n, check);
}

int SCA_ConfigObj::AddField(const char* name, const void* bytes, SCA_ULONG length, int check)
{
    // A null pointer is accepted with length 0 only, and is then passed on as an empty string,
    // since null is how the text overload asks for a field without a value.
    if (!bytes && length)
        return 0;
    return AddNewField(name, bytes ? bytes : "", length, check);
}

SCA_ConfigObj* SCA_ConfigObj::AddConfigObj(const char* name)
{
    if (!name)
        return nullptr;
    SCA_ConfigObj* obj = new (std::nothrow) SCA_ConfigObj(name);
    if (!obj || obj->GetStatus() == 0) {
        delete obj;
        CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::AddConfigObj: Cannot create object %s", name);
        return nullptr;
    }
    // The constructor takes no parent, so the link upwards is set here. CanTake needs it to find
    // the ancestors of an object.
    obj->m_parent = this;
    m_fields.AddItemToTail(obj);
    return obj;
}

// -------------------------------------------------------------------- reading

SCA_Field* SCA_ConfigObj::FindPlainField(const char* name)
{
    if (!name)
        return nullptr;
    // The counterpart of FindConfigObj: child objects are passed over, so reading or setting a
    // value does not stumble over an object of the same name.
    for (SCA_Field* f = m_fields.GetHead(); f; f = f->GetNext())
        if (!f->IsConfigObj() && f->GetName()[0] == name[0] && std::strcmp(f->GetName(), name) == 0)
            return f;
    return nullptr;
}

// Null means that there is no such plain field. A field without a value gives an empty string
// instead, so the typed readers can tell a missing field from an empty one. *length is set only
// when the field is found.
const char* SCA_ConfigObj::ValueOf(const char* name, std::size_t* length)
{
    SCA_Field* f = FindPlainField(name);
    if (!f)
        return nullptr;
    *length = f->GetValueLength();
    return f->GetValue() ? f->GetValue() : "";
}

int SCA_ConfigObj::GetField(const char* name, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    std::size_t len;
    const char* v = ValueOf(name, &len);
    if (!v)
        return 0;
    std::size_t copy = len;
    if (copy > size - 1) {
        // The value is cut to fit, and the result is still 1, so a caller cannot tell from it that
        // bytes are missing.
        copy = size - 1;
        // v[copy] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the
        // cut would split a character, so it moves back. For the bytes 61 C3 A9 and size 3, copy
        // starts at 2, sees A9, goes to 1, sees C3 and stops: only 61 is kept.
        while (copy > 0 && (static_cast<unsigned char>(v[copy]) & 0xC0) == 0x80)
            --copy;
    }
    std::memcpy(buffer, v, copy);
    buffer[copy] = 0;
    return 1;
}

const char* SCA_ConfigObj::GetFieldText(const char* name)
{
    // The text returned is the field's own, not a copy, so it must not be used after the field is
    // changed or deleted. A value with zero bytes inside seems to end at the first one, as the
    // length is dropped.
    std::size_t len;
    return ValueOf(name, &len);
}

int SCA_ConfigObj::GetField(const char* name, std::string* value)
{
    std::size_t len;
    const char* v = ValueOf(name, &len);
    if (!v || !value)
        return 0;
    value->assign(v, len);
    return 1;
}

namespace {

template <typename T>
int ReadInteger(const char* text, std::size_t len, unsigned bits, T* value)
{
    // *value is written only after the whole text has parsed, so a default the caller put there
    // survives a missing or malformed field.
    std::uint64_t raw;
    if (!value || !ParseInteger(text, len, bits, &raw))
        return 0;
    *value = static_cast<T>(raw);
    return 1;
}

} // namespace

// Every integer width reads through one parser; the bit count bounds it.
template <class T>
int SCA_ConfigObj::GetIntegerField(const char* name, unsigned bits, T* value)
{
    // bits must match the width of T, as the cast in ReadInteger does no checking of its own.
    // Because ParseInteger takes both ranges, "65535" read into a signed 16-bit target gives -1
    // instead of a failure.
    std::size_t len;
    const char* v = ValueOf(name, &len);
    return v ? ReadInteger(v, len, bits, value) : 0;
}

int SCA_ConfigObj::GetField(const char* name, SCA_ULONG* value)
{
    return GetIntegerField(name, 32, value);
}
int SCA_ConfigObj::GetField(const char* name, SCA_LONG* value)
{
    return GetIntegerField(name, 32, value);
}
int SCA_ConfigObj::GetField(const char* name, SCA_USHORT* value)
{
    return GetIntegerField(name, 16, value);
}
int SCA_ConfigObj::GetField(const char* name, SCA_SHORT* value)
{
    return GetIntegerField(name, 16, value);
}
int SCA_ConfigObj::GetField(const char* name, SCA_UINT64* value)
{
    return GetIntegerField(name, 64, value);
}
int SCA_ConfigObj::GetField(const char* name, SCA_INT64* value)
{
    return GetIntegerField(name, 64, value);
}

int SCA_ConfigObj::GetField(const char* name, double* value)
{
    std::size_t len;
    const char* v = ValueOf(name, &len);
    if (!v || !value)
        return 0;
    return ParseDouble(v, len, value) ? 1 : 0;
}

int SCA_ConfigObj::GetField(const char* name, SCA_ConfigObj** obj)
{
    return FindConfigObj(name, obj);
}

int SCA_ConfigObj::GetFieldByName(const char* name, SCA_Field** field)
{
    return FindField(name, field);
}

int SCA_ConfigObj::GetFieldById(SCA_ULONG id, SCA_Field** field)
{
    // An id is looked up by its plain decimal text: 7 finds an entry named "7" but not one named
    // "07".
    char name[16];
    std::snprintf(name, sizeof name, SCA_FMT_UL, id);
    return GetFieldByName(name, field);
}

int SCA_ConfigObj::GetFieldByIndex(SCA_ULONG pos, SCA_Field** field)
{
    return m_fields.GetItemByPos(pos, field);
}

int SCA_ConfigObj::DeleteFieldByIndex(SCA_ULONG pos)
{
    return m_fields.DeleteItemByPos(pos);
}

int SCA_ConfigObj::IsFieldExists(const char* name)
{
    SCA_Field* f;
    return FindField(name, &f);
}

// ------------------------------------------------------------------- changing

int SCA_ConfigObj::SetNewValue(const char* name, const void* bytes, std::size_t length)
{
    // Only the first plain field of that name is changed. If there is none, a new one is added at
    // the tail without a duplicate check, even when a child object bears the same name.
    SCA_Field* f = FindPlainField(name);
    if (!f)
        return AddNewField(name, bytes, length, 0);
    return f->SetValue(bytes, static_cast<SCA_ULONG>(length));
}

int SCA_ConfigObj::SetField(const char* name, const char* text)
{
    if (!text)
        return SetNewValue(name, nullptr, 0);
    return SetNewValue(name, text, std::strlen(text));
}

int SCA_ConfigObj::SetField(const char* name, SCA_LONG value)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, SCA_FMT_L, value);
    return SetNewValue(name, text, static_cast<std::size_t>(n));
}

int SCA_ConfigObj::SetField(const char* name, SCA_ULONG value)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, SCA_FMT_UL, value);
    return SetNewValue(name, text, static_cast<std::size_t>(n));
}

int SCA_ConfigObj::SetField(const char* name, SCA_USHORT value)
{
    return SetField(name, static_cast<SCA_ULONG>(value));
}

int SCA_ConfigObj::SetField(const char* name, SCA_SHORT value)
{
    return SetField(name, static_cast<SCA_LONG>(value));
}

int SCA_ConfigObj::SetField(const char* name, SCA_UINT64 value)
{
    char text[24];
    int n = std::snprintf(text, sizeof text, SCA_FMT_U64, value);
    return SetNewValue(name, text, static_cast<std::size_t>(n));
}

int SCA_ConfigObj::SetField(const char* name, SCA_INT64 value)
{
    char text[24];
    int n = std::snprintf(text, sizeof text, SCA_FMT_I64, value);
    return SetNewValue(name, text, static_cast<std::size_t>(n));
}

int SCA_ConfigObj::SetField(const char* name, double value)
{
    char text[64];
    std::size_t n = FormatDouble(value, text, sizeof text);
    return SetNewValue(name, text, n);
}

int SCA_ConfigObj::SetField(const char* name, const void* bytes, SCA_ULONG length)
{
    // As in the matching AddField, null with a length is refused and null without one stands for
    // an empty value.
    if (!bytes && length)
        return 0;
    return SetNewValue(name, bytes ? bytes : "", length);
}

int SCA_ConfigObj::RemoveField(const char* name)
{
    // Takes the entry out without deleting it, so from here on the caller owns it and needs a
    // pointer obtained beforehand. DeleteField is the call that goes through the list's deletion
    // instead.
    SCA_Field* f = m_fields.GetListItem(name);
    if (!f || !m_fields.RemoveListItem(f))
        return 0;
    // With the parent cleared, CanTake no longer sees a link to this object, and the entry can be
    // added elsewhere.
    f->m_parent = nullptr;
    return 1;
}

int SCA_ConfigObj::DeleteField(const char* name)
{
    return m_fields.DeleteItem(name);
}

int SCA_ConfigObj::Clear()
{
    return m_fields.Clear();
}

// ----------------------------------------------------------------- deep copies

int SCA_ConfigObj::CloneEntries(SCA_ConfigObj* src, SCA_FieldList* into)
{
    // Clone copies child objects with all they hold, through CloneObj and SetContent. The copies
    // have no parent yet; TakeEntries sets it. After a failure the list holds the copies made so
    // far, so it must be one the caller can throw away.
    for (SCA_Field* f = src->m_fields.GetHead(); f; f = f->GetNext()) {
        SCA_Field* copy = f->Clone();
        if (!copy)
            return 0;
        into->AddItemToTail(copy);
    }
    return 1;
}

void SCA_ConfigObj::TakeEntries(SCA_FieldList& from)
{
    // The parents are set while the entries can still be walked through from, as TakeAll then
    // moves them out of it. Only the direct entries need this; deeper ones keep the objects they
    // are in.
    for (SCA_Field* f = from.GetHead(); f; f = f->GetNext())
        f->m_parent = this;
    m_fields.TakeAll(from);
}

int SCA_ConfigObj::SetContent(SCA_ConfigObj* src)
{
    if (!src)
        return 0;
    if (src == this)
        return 1;
    // Copy first: src may lie inside this object.
    SCA_FieldList copies;
    // A failed copy returns before anything is cleared, so the old content stays whole.
    if (!CloneEntries(src, &copies))
        return 0;
    Clear();
    TakeEntries(copies);
    return 1;
}

SCA_ConfigObj* SCA_ConfigObj::CloneObj()
{
    SCA_ConfigObj* obj = new (std::nothrow) SCA_ConfigObj(GetName());
    if (!obj)
        return nullptr;
    if (obj->GetStatus() == 0 || !obj->SetContent(this)) {
        delete obj;
        return nullptr;
    }
    return obj;
}

int SCA_ConfigObj::IsEqualTree(SCA_ConfigObj* other)
{
    if (!other)
        return 0;
    // With equal counts both lists end together in the loop below. Entries are compared pairwise
    // by position, so the same fields in another order count as different.
    if (GetFieldCount() != other->GetFieldCount()) {
        CFG_REPORT(SCA_LEVEL_DEBUG, "Different field count");
        return 0;
    }
    SCA_Field* a = m_fields.GetHead();
    SCA_Field* b = other->m_fields.GetHead();
    for (; a && b; a = a->GetNext(), b = b->GetNext()) {
        if (a->IsConfigObj() != b->IsConfigObj()) {
            CFG_REPORT(SCA_LEVEL_DEBUG, "Different field type");
            return 0;
        }
        if (!a->IsEqual(b))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- line store

int SCA_ConfigObj::SerializeTree(SCA_StringStor* store, std::string& scratch)
{
    char count[16];
    int n = std::snprintf(count, sizeof count, SCA_FMT_UL, GetFieldCount());
    // Each record is written out before the next is put together, so one scratch string can serve
    // the whole recursion and keeps its memory from record to record.
    scratch.assign(1, kRecObject);
    scratch.append(GetName());
    scratch.push_back('\0');
    scratch.append(count, static_cast<std::size_t>(n));
    if (!store->WriteRaw(scratch.data(), scratch.size()))
        return 0;
    // The count went out with the object's own record, so the entries simply follow it. The reader
    // relies on this depth-first order to know which object a record belongs to.
    for (SCA_Field* f = m_fields.GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            if (!static_cast<SCA_ConfigObj*>(f)->SerializeTree(store, scratch))
                return 0;
            continue;
        }
        if (f->GetValue()) {
            scratch.assign(1, kRecField);
            scratch.append(f->GetName());
            scratch.push_back('\0');
            scratch.append(f->GetValue(), f->GetValueLength());
        } else {
            scratch.assign(1, kRecNoValue);
            scratch.append(f->GetName());
        }
        if (!store->WriteRaw(scratch.data(), scratch.size()))
            return 0;
    }
    return 1;
}

int SCA_ConfigObj::Serialize(SCA_StringStor* store)
{
    if (!store)
        return 0;
    std::string scratch;
    return SerializeTree(store, scratch);
}

int SCA_ConfigObj::Deserialize(SCA_StringStor* store)
{
    // Clearing comes before any check, so whatever fails later, the object ends up empty and not
    // with its former entries.
    Clear();
    if (!store)
        return 0;

    std::size_t len;
    const char* s = store->GetNextString(&len);
    if (!s || len < 2 || s[0] != kRecObject)
        return 0;
    // For "Oroot", a zero byte and "3", len is 7 and nameLen 4; the count starts at s + 6 and is 7
    // - 4 - 2 = 1 long. When the zero byte is missing, nameLen + 1 equals len and the record is
    // refused. The name read here is not used: this object keeps its own.
    std::size_t nameLen = strnlen(s + 1, len - 1);
    SCA_ULONG rootCount;
    if (nameLen + 1 >= len || !ParseCount(s + nameLen + 2, len - nameLen - 2, &rootCount))
        return 0;

    // The tree is built aside and only taken over once it is whole.
    SCA_ConfigObj built;
    // An object being filled and the number of its entries still to come. Keeping these on a
    // vector instead of recursing means that nesting in the file does not use up the call stack.
    struct Level {
        SCA_ConfigObj* obj;
        SCA_ULONG left;
    };
    std::vector<Level> stack;
    stack.push_back({&built, rootCount});
    while (!stack.empty()) {
        // An object whose entries have all arrived is left, and its parent continues. An object
        // with count 0 goes the same way in the round after it was begun.
        if (stack.back().left == 0) {
            stack.pop_back();
            continue;
        }
        --stack.back().left;
        // Taken before a child may be pushed: after that, back() is the child, yet the new entry
        // still has to be linked into this object.
        SCA_ConfigObj* parent = stack.back().obj;

        s = store->GetNextString(&len);
        if (!s || len == 0)
            return 0;
        nameLen = strnlen(s + 1, len - 1);
        SCA_Field* entry = nullptr;
        if (s[0] == kRecField) {
            if (nameLen + 1 >= len)
                return 0;
            // The zero byte after the name ends it as a C string, so s + 1 can be passed without a
            // length.
            entry = new (std::nothrow) SCA_Field(s + 1, parent);
            if (entry && !entry->SetValue(s + nameLen + 2, static_cast<SCA_ULONG>(len - nameLen - 2))) {
                delete entry;
                entry = nullptr;
            }
        } else if (s[0] == kRecNoValue) {
            // The name must fill the record. A zero byte within it would mean that something
            // follows, which this kind does not have.
            if (nameLen + 1 != len)
                return 0;
            entry = new (std::nothrow) SCA_Field(s + 1, parent);
        } else if (s[0] == kRecObject) {
            SCA_ULONG count;
            if (nameLen + 1 >= len || !ParseCount(s + nameLen + 2, len - nameLen - 2, &count))
                return 0;
            // The root is the first level and open parents stay on the stack, so its size is the
            // depth. With 256 levels open, a further object is refused even if it is empty.
            if (stack.size() >= kMaxDepth) {
                CFG_REPORT(SCA_LEVEL_DEBUG, "SCA_ConfigObj::Deserialize: Objects nested deeper than %zu", kMaxDepth);
                return 0;
            }
            SCA_ConfigObj* obj = new (std::nothrow) SCA_ConfigObj(s + 1);
            if (obj) {
                obj->m_parent = parent;
                stack.push_back({obj, count});
            }
            entry = obj;
        } else {
            return 0;
        }
        // An object that fails here is also on the stack, but the function returns at once, so
        // that pointer is not used again.
        if (!entry || entry->GetStatus() == 0) {
            delete entry;
            return 0;
        }
        parent->m_fields.AddItemToTail(entry);
    }
    // Reached only when every counted record was read. Records left over in the store are no
    // concern here; LoadFile looks for them.
    TakeEntries(built.m_fields);
    return 1;
}

// ---------------------------------------------------------------------- files

int SCA_ConfigObj::Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error)
{
    // A null mode leaves the choice to the store; otherwise the mode kept in this object applies.
    return SaveFile(path, fileType, version, error, m_hasFileMode ? &m_fileMode : nullptr);
}

int SCA_ConfigObj::Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error, mode_t mode)
{
    return SaveFile(path, fileType, version, error, &mode);
}

int SCA_ConfigObj::SaveFile(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error,
                            const mode_t* mode)
{
    if (error)
        *error = SCA_CFG_ERR_NONE;
    SCA_StringStor store;
    // The mode has to be set before Create makes the file. The header line for file type 5 and
    // version 2 reads "PELMR-CONFIG 1 5 2"; the root's record comes next. A failed step skips the
    // ones after it, and Close counts as a step.
    if (mode)
        store.SetFileMode(*mode);
    // The store reports its own failures with the path and the cause.
    if (!path || !store.Create(path) ||
        !store.WriteString("%s %u " SCA_FMT_UL " " SCA_FMT_UL, kMagic, kFormatVersion, fileType, version) ||
        !Serialize(&store) || !store.Close()) {
        if (error)
            *error = SCA_CFG_ERR_IO;
        return 0;
    }
    return 1;
}

int SCA_ConfigObj::Load(const char* path, SCA_ULONG* error)
{
    return LoadFile(path, nullptr, error, false);
}

int SCA_ConfigObj::Load(const char* path, SCA_ULONG expectedFileType, SCA_ULONG* error)
{
    return LoadFile(path, &expectedFileType, error, false);
}

int SCA_ConfigObj::Inspect(const char* path, SCA_ULONG* error)
{
    return LoadFile(path, nullptr, error, true);
}

int SCA_ConfigObj::LoadFile(const char* path, const SCA_ULONG* expectedFileType, SCA_ULONG* error, bool inspect)
{
    Clear();
    // Type and version stay 0 unless the whole file was read, so they do not describe a file that
    // was refused.
    m_fileType = 0;
    m_fileVersion = 0;
    if (error)
        *error = SCA_CFG_ERR_NONE;
    auto fail = [error](SCA_ULONG code) {
        if (error)
            *error = code;
        return 0;
    };
    if (!path)
        return fail(SCA_CFG_ERR_NOT_FOUND);

    SCA_StringStor store;
    store.SetLineLimit(SCA_CFG_LINE_LIMIT);
    if (!store.Open(path))
        return fail(store.GetError() == SCA_STOR_ERR_NOT_FOUND ? SCA_CFG_ERR_NOT_FOUND : SCA_CFG_ERR_IO);

    const char* reason = nullptr;
    std::size_t len;
    const char* header = store.GetNextString(&len);
    unsigned format = 0;
    SCA_ULONG fileType = 0;
    SCA_ULONG version = 0;
    int used = 0;
    // The scan has to give three numbers, and used has to equal len, so neither text nor a zero
    // byte may follow them. used is written only when the scan gets as far as %n, so it stays 0 on
    // an early stop.
    if (!header) {
        reason = store.GetError() == SCA_STOR_OK ? "the file is empty" : StoreErrorText(store);
    } else if (std::sscanf(header, "PELMR-CONFIG %u " SCA_FMT_UL " " SCA_FMT_UL "%n", &format, &fileType, &version,
                           &used) != 3 ||
               static_cast<std::size_t>(used) != len || std::strncmp(header, kMagic, sizeof kMagic - 1) != 0) {
        reason = "it is not a configuration file";
    } else if (format != kFormatVersion) {
        reason = "its format is unknown";
    } else if (expectedFileType && fileType != *expectedFileType) {
        CFG_REPORT(SCA_LEVEL_ERROR,
                   "SCA_ConfigObj::Load: Configuration file %s has file type " SCA_FMT_UL ", expected " SCA_FMT_UL,
                   path, fileType, *expectedFileType);
        // A file of another type is sound in itself: it is reported, but neither read further nor
        // moved aside.
        return fail(SCA_CFG_ERR_FILE_TYPE);
    } else if (!Deserialize(&store)) {
        reason = StoreErrorText(store);
    } else if (store.GetNextString(&len) || store.GetError() != SCA_STOR_OK) {
        // The tree was already taken over when the surplus data or a read error showed up, so it
        // has to be dropped again.
        Clear();
        reason = store.GetError() == SCA_STOR_OK ? "there is data after the configuration" : StoreErrorText(store);
    }

    // Looked at before reason: a failed read says nothing about the file's content, so the file
    // must stay where it is and not be set aside as damaged.
    if (store.GetError() == SCA_STOR_ERR_IO) {
        Clear();
        if (inspect)
            return fail(SCA_CFG_ERR_IO);
        CFG_REPORT(SCA_LEVEL_ERROR, "SCA_ConfigObj::Load: Cannot read configuration file %s: %s", path,
                   std::strerror(store.GetErrno()));
        return fail(SCA_CFG_ERR_IO);
    }
    if (reason) {
        // The file is closed before it is renamed. When only inspecting, the file is left in place
        // and nothing is reported.
        store.Close();
        if (inspect)
            return fail(SCA_CFG_ERR_FORMAT);
        std::string aside;
        // After a successful move path no longer exists, so the next load answers not found
        // instead of meeting the same damage again. KeepAside leaves the cause of a failure in
        // errno for the report.
        if (KeepAside(path, 1, &aside))
            CFG_REPORT(SCA_LEVEL_ERROR, "SCA_ConfigObj::Load: Configuration file %s is damaged (%s); kept as %s", path,
                       reason, aside.c_str());
        else
            CFG_REPORT(SCA_LEVEL_ERROR,
                       "SCA_ConfigObj::Load: Configuration file %s is damaged (%s); cannot keep it aside: %s", path,
                       reason, std::strerror(errno));
        return fail(SCA_CFG_ERR_FORMAT);
    }
    m_fileType = fileType;
    m_fileVersion = version;
    return 1;
}

namespace {

// Copies the bytes of the regular file from into a new file to; fails with
// EEXIST when to exists, and then leaves it alone.
int CopyToNewFile(const char* from, const char* to)
{
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO without a writer; whether it
    // is a regular file can only be checked on the open descriptor.
    int in = ::open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return 0;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno ? errno : EINVAL;
        ::close(in);
        errno = S_ISREG(st.st_mode) ? err : EINVAL;
        return 0;
    }
    // Kept copies may hold sealed secrets: readable by the owner only.
    int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // close may change errno, so the cause is saved around it. KeepAside depends on seeing
        // EEXIST here to go on to the next number.
        int err = errno;
        ::close(in);
        errno = err;
        return 0;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than asked, so it is repeated from where it stopped. An
        // interrupted call is tried again, and one that writes nothing counts as a failure.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    int err = errno;
    // The copy is forced to disk before success is reported, as the caller may go on to replace
    // the original.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    // close can report a write error that came late. The descriptor is closed in any case, but an
    // earlier error keeps precedence.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(to);
        // After a failure the partial copy is removed, so its name is free again. EIO stands in
        // when no call left an error number.
        errno = err ? err : EIO;
        return 0;
    }
    return 1;
}

// Renames from to the new name to, failing with EEXIST when to exists; a
// file system that cannot rename that way gets a link and an unlink.
int MoveToNewName(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    // EINVAL means that the file system lacks this kind of rename, ENOSYS that the kernel does.
    // Any other error, EEXIST among them, is final and goes to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // link also fails with EEXIST instead of replacing a file, so the promise holds on this path
    // too. For a moment the file has both names.
    if (::link(from, to) != 0)
        return 0;
    ::unlink(from);
    return 1;
}

// The kept copies of one file that stay: the newest ones.
constexpr std::size_t kKeptCopies = 10;

// The number of a kept copy of a file named base, from an entry name of its
// directory: "<base>.bad" is 0, "<base>.bad.N" is N (N as KeepAside writes
// it: digits, no leading zero). -1 for any other name.
long long KeptCopyNumber(const std::string& base, const char* entry)
{
    const std::string stem = base + ".bad";
    const std::size_t length = std::strlen(entry);
    if (length < stem.size() || std::memcmp(entry, stem.data(), stem.size()) != 0)
        return -1;
    if (length == stem.size())
        return 0;
    const char* digits = entry + stem.size() + 1;
    const std::size_t count = length - stem.size() - 1;
    // For the base "a.cfg", "a.cfg.bad.12" gives 12, while "a.cfg.bad.", "a.cfg.bad.0" and
    // "a.cfg.bad.012" give -1. Thus each number has exactly one name, and 15 digits cannot
    // overflow a long long.
    if (entry[stem.size()] != '.' || count == 0 || count > 15 || digits[0] == '0')
        return -1;
    long long n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        n = n * 10 + (digits[i] - '0');
    }
    return n;
}

// The numbers of the kept copies of path that are regular files, in
// ascending order. Another kind of entry of such a name is not one the
// program made: it is left alone, its number still taken.
std::vector<long long> KeptCopies(const char* path, long long* highest)
{
    std::vector<long long> copies;
    *highest = -1;
    const std::string full(path);
    const std::size_t slash = full.rfind('/');
    // "/etc/a.cfg" splits into "/etc" and "a.cfg", a bare "a.cfg" is sought in ".", and "/a.cfg"
    // in "/".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be read gives no copies and leaves *highest at -1, so KeepAside
    // begins with number 0.
    if (!d)
        return copies;
    const int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
        long long n = KeptCopyNumber(base, e->d_name);
        if (n < 0)
            continue;
        *highest = std::max(*highest, n);
        struct stat st;
        // Links are not followed, so a symbolic link to a regular file is not listed and will not
        // be removed when old copies go.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            copies.push_back(n);
    }
    ::closedir(d);
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string KeptCopyName(const char* path, long long n)
{
    // The reverse of KeptCopyNumber: 0 gives "<path>.bad" and 3 gives "<path>.bad.3".
    std::string name = std::string(path) + ".bad";
    if (n > 0)
        name += "." + std::to_string(n);
    return name;
}

// The one field an enciphered object holds.
constexpr char kSealedField[] = "SCA_Sealed";

int LoadTextKey(const char* keyText, SCA_SecretBox* box)
{
    if (!keyText)
        return 0;
    // The hash turns a text of any length into a key of fixed size. Deciphering needs exactly the
    // same text, as every byte up to the terminator goes into the hash.
    unsigned char key[SCA_SHA256_SIZE];
    SCA_WipeGuard wipeKey(key);
    return SCA_Sha256(keyText, std::strlen(keyText), key) && box->SetKey(key, sizeof(key));
}

} // namespace

int SCA_ConfigObj::KeepAside(const char* path, int move, std::string* aside)
{
    if (!path || !*path) {
        errno = EINVAL;
        return 0;
    }
    // Each copy takes the number after the highest one there, so the
    // numbers give the copies' order; a name already taken is passed over,
    // never written over.
    long long highest = -1;
    KeptCopies(path, &highest);
    constexpr int kTries = 100;
    std::string name;
    int done = 0;
    // With copies 0, 1 and 4 there, the first number tried is 5; the gap is not filled. A later
    // number is needed only if another process takes the name in between, and after 100 tries the
    // search ends with EEXIST.
    for (long long n = highest + 1; !done && n <= highest + kTries; ++n) {
        name = KeptCopyName(path, n);
        done = move ? MoveToNewName(path, name.c_str()) : CopyToNewFile(path, name.c_str());
        // Only a taken name is worth another try. Other errors would come back with each number,
        // so they end the search with errno as it is.
        if (!done && errno != EEXIST)
            return 0;
    }
    if (!done) {
        errno = EEXIST;
        return 0;
    }
    if (aside)
        *aside = name;
    // Only the newest copies stay, so that copies made at every replacement
    // of a file do not fill the disk. A copy that cannot be removed stays.
    std::vector<long long> copies = KeptCopies(path, &highest);
    // The numbers are in ascending order, so the oldest come first. With 12 copies, i runs over 0
    // and 1 and ten stay; with ten or fewer the loop does nothing.
    for (std::size_t i = 0; i + kKeptCopies < copies.size(); ++i)
        ::unlink(KeptCopyName(path, copies[i]).c_str());
    return 1;
}

int SCA_ConfigObj::Encrypt(const char* keyText, SCA_ULONG, SCA_ULONG)
{
    SCA_SecretBox box;
    if (!LoadTextKey(keyText, &box))
        return 0;
    std::string plain;
    SCA_WipeGuard wipePlain(plain);
    std::string sealed;
    // Only the entries are encoded, not this object's name, which stays readable and is kept when
    // deciphering.
    SCA_EncodeConfigObj(this, &plain);
    if (!box.Seal(plain.data(), plain.size(), &sealed))
        return 0;
    // The entries are moved aside so that the sealed field stands alone, as Decrypt demands. If it
    // cannot be added, they are moved back and the object is as before. The sealed text is
    // measured with strlen, so it must not contain a zero byte.
    SCA_FieldList old;
    old.TakeAll(m_fields);
    if (!AddField(kSealedField, sealed.c_str(), 0)) {
        m_fields.TakeAll(old);
        return 0;
    }
    return 1;
}

int SCA_ConfigObj::Decrypt(const char* keyText, SCA_ULONG, SCA_ULONG)
{
    SCA_Field* head = m_fields.GetHead();
    // The count is checked first: with exactly one entry, head is not null and can be examined. An
    // object that was not enciphered is refused here without being changed.
    if (m_fields.Count() != 1 || head->IsConfigObj() || std::strcmp(head->GetName(), kSealedField) != 0 ||
        !head->GetValue())
        return 0;
    SCA_SecretBox box;
    if (!LoadTextKey(keyText, &box))
        return 0;
    std::string plain;
    SCA_WipeGuard wipePlain(plain);
    if (!box.Open(head->GetValue(), &plain))
        return 0;
    // The sealed bytes come from the other end of a connection: they are
    // bounded like the frame that carried them.
    SCA_NetLimits limits = SCA_GetNetLimits();
    // Decoding goes into a separate tree, so a wrong key or a malformed tree leaves the sealed
    // field in place.
    SCA_ConfigObj tree;
    int ok = SCA_DecodeConfigObj(plain.data(), plain.size(), &tree, limits.maxDepth,
                                 static_cast<std::size_t>(SCA_NetEntryBound(limits, plain.size())));
    if (!ok)
        return 0;
    // This deletes the sealed field that head points to, so it has to wait until its value has
    // been opened.
    m_fields.Clear();
    TakeEntries(tree.m_fields);
    return 1;
}

// ---------------------------------------------------------------------- sinks

int SCA_ConfigSink::Double(const char* name, double value)
{
    // Uses the same formatting as the AddField and SetField overloads for double, so a number has
    // the same text whichever way it is written.
    char text[64];
    std::size_t n = FormatDouble(value, text, sizeof text);
    return Bytes(name, text, n);
}

SCA_ConfigTreeSink::SCA_ConfigTreeSink(SCA_ConfigObj* root) : m_ok(root != nullptr)
{
    // The root is pushed even when it is null, so back() exists; m_ok is then 0, which keeps the
    // methods from calling through it.
    m_open.push_back(root);
}

int SCA_ConfigTreeSink::Field(const char* name, std::size_t, const char* value, std::size_t length)
{
    // A value is added with its length, so it may hold zero bytes. A null value goes to the text
    // overload, which makes a field without a value.
    if (m_ok)
        m_ok = value ? m_open.back()->AddNewField(name, value, length, 0) : m_open.back()->AddField(name, value);
    return m_ok ? 1 : 0;
}

int SCA_ConfigTreeSink::Begin(const char* name)
{
    SCA_ConfigObj* child = m_ok ? m_open.back()->AddConfigObj(name) : nullptr;
    if (child)
        m_open.push_back(child);
    else
        m_ok = false;
    return m_ok ? 1 : 0;
}

int SCA_ConfigTreeSink::End()
{
    // The root is the bottom of the stack and is not closed by a call: an End without its Begin is
    // a failure and keeps the root open.
    if (m_open.size() < 2)
        m_ok = false;
    else
        m_open.pop_back();
    return m_ok ? 1 : 0;
}

int SCA_ConfigTreeSink::TakeEntries(SCA_ConfigObj* from)
{
    // An object cannot be emptied into itself. Otherwise the entries are moved, not copied, so
    // from loses them.
    if (!from || from == m_open.back())
        m_ok = false;
    if (m_ok)
        m_open.back()->TakeEntries(from->m_fields);
    return m_ok ? 1 : 0;
}

int SCA_ConfigTreeSink::CopyTree(SCA_ConfigObj* tree)
{
    // The child is linked before it is filled, so a failed copy leaves an empty object in the
    // tree; the failure is seen in the result and in every later call.
    SCA_ConfigObj* child = m_ok && tree ? m_open.back()->AddConfigObj(tree->GetName()) : nullptr;
    m_ok = child && child->SetContent(tree);
    return m_ok ? 1 : 0;
}

namespace {

// Writes one record at p (room for 2 * its unescaped size + 2 bytes): the
// kind, the name, then for a field the separator and the value, for an
// object the separator (its count goes before the line end), and the line
// end. Answers the end.
__attribute__((always_inline)) inline char* WriteRecordAt(char* p, char kind, const char* name, std::size_t nameLength,
                                                          const char* value, std::size_t length)
{
    *p++ = kind;
    p += SCA_StringStor::EscapeInto(p, name, nameLength);
    if (kind != kRecNoValue) {
        *p++ = '\\';
        *p++ = '0';
    }
    if (kind == kRecField)
        p += SCA_StringStor::EscapeInto(p, value, length);
    *p++ = '\n';
    return p;
}

} // namespace

void SCA_ConfigText::Grow(std::size_t bytes)
{
    const std::size_t need = m_size + bytes;
    if (need <= m_room)
        return;
    // Doubling keeps the total copying in proportion to the text, however many records are added.
    // The new block is allocated before any member changes, and pointers into the old one end
    // here.
    const std::size_t room = std::max(need, m_room * 2);
    std::unique_ptr<char[]> bigger(new char[room]);
    if (m_size)
        std::memcpy(bigger.get(), m_text.get(), m_size);
    m_text = std::move(bigger);
    m_room = room;
}

int SCA_ConfigText::Record(char kind, const char* name, std::size_t nameLength, const char* value, std::size_t length)
{
    // A root object only while none was begun; every other record inside
    // an open object.
    const bool root = kind == kRecObject && m_counts.empty();
    // Once a call was refused, all later records are refused too until Clear, so a text with a gap
    // in it cannot be saved.
    if (!m_ok || !name || (!root && m_open.empty())) {
        m_ok = false;
        return 0;
    }
    // A string longer than a record's length field is refused, as the
    // file's reader would refuse its line.
    const std::size_t size = 1 + nameLength + (kind == kRecField ? 1 + length : 0);
    if (size > UINT32_MAX) {
        m_ok = false;
        return 0;
    }
    // Escaping at most doubles a byte. An object with a name of n bytes needs up to 1 + 2n + 2 +
    // 1, exactly the 2 * (1 + n) + 2 reserved. A field with a 3-byte name and a 5-byte value needs
    // up to 20 of its 22.
    Room(2 * size + 2);
    // Taken after Room, which may move the text to a new block.
    char* const start = m_text.get() + m_size;
    m_size += static_cast<std::size_t>(WriteRecordAt(start, kind, name, nameLength, value, length) - start);
    // m_open holds indexes into m_counts, so its last one names the object that directly contains
    // this record. Only the root has no such object.
    if (!root)
        ++m_counts[m_open.back()];
    return 1;
}

int SCA_ConfigText::Field(const char* name, std::size_t nameLength, const char* value, std::size_t length)
{
    return Record(value ? kRecField : kRecNoValue, name, nameLength, value, length);
}

int SCA_ConfigText::Begin(const char* name)
{
    if (!Record(kRecObject, name, name ? std::strlen(name) : 0, nullptr, 0))
        return 0;
    // The number of entries is not known yet, so the object gets a slot for it and the place where
    // its digits belong; Save puts them in. The index is taken before the slot is added, so it
    // points at that slot.
    m_open.push_back(m_counts.size());
    m_counts.push_back(0);
    // Before the record's line end.
    m_countAt.push_back(m_size - 1);
    return 1;
}

int SCA_ConfigText::End()
{
    if (m_open.empty())
        m_ok = false;
    else
        m_open.pop_back();
    return m_ok ? 1 : 0;
}

int SCA_ConfigText::Entries(SCA_ConfigObj* obj)
{
    for (SCA_Field* f = obj->GetHead(); f && m_ok; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            if (Begin(f->GetName()))
                Entries(static_cast<SCA_ConfigObj*>(f));
            End();
        } else {
            Field(f->GetName(), f->GetNameLength(), f->GetValue(), f->GetValueLength());
        }
    }
    return m_ok ? 1 : 0;
}

int SCA_ConfigText::TakeEntries(SCA_ConfigObj* from)
{
    if (!from)
        m_ok = false;
    // The entries are only read and written out as text, so from keeps them, unlike with the tree
    // sink.
    return m_ok ? Entries(from) : 0;
}

int SCA_ConfigText::CopyTree(SCA_ConfigObj* tree)
{
    if (!tree || !Begin(tree->GetName()))
        return m_ok = false, 0;
    Entries(tree);
    return End();
}

int SCA_ConfigText::CopyEntry(const SCA_ConfigText& from, const Piece& piece)
{
    const std::size_t bytes = piece.to - piece.from;
    // The piece must lie within the other text, and its object range within that text's counts. A
    // text cannot copy from itself, as Room could move the very bytes being read.
    if (!m_ok || m_open.empty() || &from == this || piece.to > from.m_size || piece.from >= piece.to ||
        piece.objectTo > from.m_counts.size() || piece.objectFrom > piece.objectTo) {
        m_ok = false;
        return 0;
    }
    Room(bytes);
    std::memcpy(m_text.get() + m_size, from.m_text.get() + piece.from, bytes);
    for (std::size_t i = piece.objectFrom; i < piece.objectTo; ++i) {
        m_counts.push_back(from.m_counts[i]);
        // The place of each count moves with the text: 120 in a piece starting at 100, appended at
        // 40, becomes 60. This needs m_size as it was before the piece, so it grows only after the
        // loop.
        m_countAt.push_back(from.m_countAt[i] - piece.from + m_size);
    }
    m_size += bytes;
    // The whole piece counts as one entry of the open object, so it must hold one field or one
    // object with all its entries.
    ++m_counts[m_open.back()];
    return 1;
}

void SCA_ConfigText::Clear()
{
    // The allocated block stays, so a text used again need not grow from nothing.
    m_size = 0;
    m_counts.clear();
    m_countAt.clear();
    m_open.clear();
    m_ok = true;
}

int SCA_ConfigText::Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error, mode_t mode) const
{
    if (error)
        *error = SCA_CFG_ERR_NONE;
    // Only a whole tree is written: every object closed, nothing refused.
    if (!m_ok || m_counts.empty() || !m_open.empty()) {
        if (error)
            *error = SCA_CFG_ERR_IO;
        return 0;
    }
    SCA_StringStor store;
    store.SetFileMode(mode);
    int ok = path && store.Create(path) &&
             store.WriteString("%s %u " SCA_FMT_UL " " SCA_FMT_UL, kMagic, kFormatVersion, fileType, version);
    const char* text = m_text.get();
    std::size_t at = 0;
    // Objects are begun in the order of their records, so the places ascend and the text can be
    // written in stretches with a count after each. For a root "root" with one field, the first
    // seven characters go out, then "1", then the rest from the line end on.
    for (std::size_t i = 0; ok && i < m_counts.size(); ++i) {
        char count[16];
        char* countEnd = std::to_chars(count, count + sizeof count, m_counts[i]).ptr;
        ok = store.WriteEscaped(text + at, m_countAt[i] - at) &&
             store.WriteEscaped(count, static_cast<std::size_t>(countEnd - count));
        at = m_countAt[i];
    }
    ok = ok && store.WriteEscaped(text + at, m_size - at);
    // Close is reached only when every write went through, and its own failure counts as well.
    if (!ok || !store.Close()) {
        if (error)
            *error = SCA_CFG_ERR_IO;
        return 0;
    }
    return 1;
}
