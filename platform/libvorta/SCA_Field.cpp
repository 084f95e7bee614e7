#include "SCA_Field.h"

#include "SCA_ConfigObj.h"
#include "SCA_PagePool.h"
#include "SCA_Report.h"
#include "SCA_WipeGuard.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#define FIELD_REPORT(level, ...) SCA_GetReportFunction("SCA_Field.h", __LINE__)(level, __VA_ARGS__)

namespace {

// Longest name and value the text form reads back.
constexpr std::size_t kMaxTextName = 10240;
constexpr std::size_t kMaxTextValue = 20480;
constexpr char kSep = 0x01;

// Writes length bytes (which may lie in to itself), a terminating zero and
// the spare byte the size rule "length + 2" reserves.
char* Fill(char* to, const void* bytes, std::size_t length)
{
    if (length)
        std::memmove(to, bytes, length);
    to[length] = 0;
    to[length + 1] = 0;
    return to;
}

// A value of this many bytes (with its two terminators) or more lives in the
// page pool, in a mapping of its own: the large values of many threads (a
// flood of large web forms, decoded on each connection's thread) would
// otherwise stay behind in each thread's heap after they are freed. The
// pool's owners drain it once large values stop coming.
constexpr std::size_t kPagedValue = 64u << 10;

// Storage for a name or value of `size` bytes outside the entry itself.
char* TakeBlock(std::size_t size)
{
    return static_cast<char*>(size >= kPagedValue ? SCA_PagePool::Take(size) : std::malloc(size));
}

// Gives back what TakeBlock(size) returned.
void GiveBlock(char* block, std::size_t size)
{
    if (size >= kPagedValue)
        SCA_PagePool::Give(block, size);
    else
        std::free(block);
}

// The bytes placed in the entry's own buffer when they fit there, else in a
// new block; nullptr when out of memory (nothing is then written).
char* Place(char* own, std::size_t ownSize, const void* bytes, std::size_t length)
{
    char* to = length + 2 <= ownSize ? own : TakeBlock(length + 2);
    return to ? Fill(to, bytes, length) : nullptr;
}

// A field whose value is a secret: its name ends in "Password" (the server
// users', SMTP, ODBC, share and connection passwords) or is "AuthSig" (a
// login's signature). Its value bytes are wiped before their storage is
// reused or given up.
bool HoldsSecret(const SCA_Field* field)
{
    static constexpr char kPassword[] = "Password";
    static constexpr char kSignature[] = "AuthSig";
    constexpr std::size_t n = sizeof(kPassword) - 1;
    const char* name = field->GetName();
    const std::size_t length = field->GetNameLength();
    return (length >= n && std::memcmp(name + length - n, kPassword, n) == 0) ||
           (length == sizeof(kSignature) - 1 && std::memcmp(name, kSignature, length) == 0);
}

} // namespace

SCA_Field::SCA_Field(const char* name, SCA_ConfigObj* parent) : m_parent(parent)
{
    if (!name) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Invalid field name.");
        return;
    }
    if (AssignName(name, std::strlen(name)))
        m_status = 1;
}

SCA_Field::~SCA_Field()
{
    // The value first: whether it is wiped depends on the name.
    FreeValue();
    FreeName();
}

void SCA_Field::FreeName()
{
    if (m_name && m_name != m_nameBuf)
        GiveBlock(m_name, m_nameSize);
    m_name = nullptr;
}

void SCA_Field::FreeValue()
{
    if (m_value && HoldsSecret(this))
        SCA_Wipe(m_value, m_valueSize);
    if (m_value && m_value != m_valueBuf)
        GiveBlock(m_value, m_valueSize);
    m_value = nullptr;
}

// The new text is placed before the old one goes: it may be read from it.
int SCA_Field::AssignName(const char* name, std::size_t length)
{
    char* copy = Place(m_nameBuf, kInlineName, name, length);
    if (!copy)
        return 0;
    if (m_name != copy)
        FreeName();
    m_name = copy;
    m_nameSize = static_cast<SCA_ULONG>(length + 2);
    return 1;
}

int SCA_Field::SetName(const char* name)
{
    if (!name)
        return 0;
    return AssignName(name, std::strlen(name));
}

SCA_ULONG SCA_Field::GetDataSize()
{
    return m_nameSize + m_valueSize + 5;
}

int SCA_Field::FindConfigObj(const char*, SCA_ConfigObj** obj)
{
    if (obj)
        *obj = nullptr;
    return 0;
}

int SCA_Field::FindField(const char*, SCA_Field** field)
{
    if (field)
        *field = nullptr;
    return 0;
}

int SCA_Field::SetValue(SCA_LONG value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, static_cast<int>(value)).ptr;
    return SetValue(text, static_cast<SCA_ULONG>(end - text));
}

int SCA_Field::SetValue(SCA_ULONG value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return SetValue(text, static_cast<SCA_ULONG>(end - text));
}

int SCA_Field::SetValue(const char* text)
{
    if (!text)
        return SetValue(static_cast<const void*>(nullptr), 0);
    return SetValue(text, static_cast<SCA_ULONG>(std::strlen(text)));
}

int SCA_Field::SetValue(const void* bytes, SCA_ULONG length)
{
    if (!bytes) {
        FreeValue();
        m_valueSize = 0;
        return 1;
    }
    char* copy = Place(m_valueBuf, kInlineValue, bytes, length);
    if (!copy)
        return 0;
    if (m_value != copy)
        FreeValue();
    else if (m_valueSize > length + 2 && HoldsSecret(this))
        // A shorter secret in the entry's own buffer: the longer one's tail.
        SCA_Wipe(copy + length + 2, m_valueSize - (length + 2));
    m_value = copy;
    m_valueSize = length + 2;
    return 1;
}

int SCA_Field::CopyFrom(SCA_Field* src)
{
    if (!src)
        return 0;
    if (src == this)
        return 1;
    std::size_t nameLen = src->m_name ? src->m_nameSize - 2 : 0;
    std::size_t valueLen = src->GetValueLength();
    // The new blocks first: when one cannot be had, this entry stays as it was.
    bool nameOnHeap = nameLen + 2 > kInlineName;
    bool valueOnHeap = src->m_value && valueLen + 2 > kInlineValue;
    char* name = nameOnHeap ? TakeBlock(nameLen + 2) : m_nameBuf;
    char* value = valueOnHeap ? TakeBlock(valueLen + 2) : m_valueBuf;
    if (!name || !value) {
        if (nameOnHeap && name)
            GiveBlock(name, nameLen + 2);
        if (valueOnHeap && value)
            GiveBlock(value, valueLen + 2);
        return 0;
    }
    // The value first: whether it is wiped depends on the old name.
    FreeValue();
    FreeName();
    m_name = Fill(name, src->GetName(), nameLen);
    m_nameSize = static_cast<SCA_ULONG>(nameLen + 2);
    m_value = src->m_value ? Fill(value, src->m_value, valueLen) : nullptr;
    m_valueSize = src->m_value ? src->m_valueSize : 0;
    m_type = src->m_type;
    return 1;
}

int SCA_Field::WriteText(char* buffer, SCA_ULONG size, SCA_ULONG* pos)
{
    if (!buffer || !pos)
        return 0;
    std::size_t nameLen = m_name ? m_nameSize - 2 : 0;
    std::size_t valueLen = GetValueLength();
    std::size_t need = 1 + 1 + nameLen + 1 + valueLen + 1 + 1; // with a terminating zero
    if (*pos > size || size - *pos < need)
        return 0;
    char* p = buffer + *pos;
    *p++ = static_cast<char>('0' + m_type);
    *p++ = kSep;
    if (nameLen)
        std::memcpy(p, m_name, nameLen);
    p += nameLen;
    *p++ = kSep;
    if (valueLen)
        std::memcpy(p, m_value, valueLen);
    p += valueLen;
    *p++ = kSep;
    *p = 0;
    *pos = static_cast<SCA_ULONG>(p - buffer);
    return 1;
}

int SCA_Field::ReadText(const char* buffer, SCA_ULONG* pos, SCA_ConfigObj* parent)
{
    if (!buffer || !pos)
        return 0;
    const char* p = buffer + *pos;
    m_type = static_cast<SCA_ULONG>(static_cast<unsigned char>(*p) - '0');
    if (m_type != SCA_FIELD_TYPE_FIELD)
        return 0;
    // The separator after the digit is not checked, but the end of the
    // buffer must not be stepped over.
    if (p[1] == 0)
        return 0;
    const char* name = p + 2;
    std::size_t n = 0;
    while (n < kMaxTextName && name[n] != 0 && name[n] != kSep)
        ++n;
    if (name[n] != kSep)
        return 0;
    const char* value = name + n + 1;
    std::size_t v = 0;
    while (v < kMaxTextValue && value[v] != 0 && value[v] != kSep)
        ++v;
    if (value[v] != kSep)
        return 0;
    if (!AssignName(name, n))
        return 0;
    if (!SetValue(value, static_cast<SCA_ULONG>(v)))
        return 0;
    const char* end = value + v;
    while (*end == kSep)
        ++end;
    *pos = static_cast<SCA_ULONG>(end - buffer);
    m_parent = parent;
    return 1;
}

int SCA_Field::IsEqual(SCA_Field* other)
{
    if (!other)
        return 0;
    if (m_type != other->m_type) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Different field type");
        return 0;
    }
    if (std::strcmp(GetName(), other->GetName()) != 0) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Different field name");
        return 0;
    }
    std::size_t len = GetValueLength();
    std::size_t otherLen = other->GetValueLength();
    bool same = (m_value == nullptr) == (other->m_value == nullptr) && (len == otherLen) &&
                (len == 0 || std::memcmp(m_value, other->m_value, len) == 0);
    if (!same) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Different field value");
        return 0;
    }
    if (m_nameSize != other->m_nameSize) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Different name length");
        return 0;
    }
    if (m_valueSize != other->m_valueSize) {
        FIELD_REPORT(SCA_LEVEL_DEBUG, "Different value length");
        return 0;
    }
    return 1;
}

SCA_Field* SCA_Field::Clone()
{
    SCA_Field* field = new (std::nothrow) SCA_Field("Field", nullptr);
    if (!field)
        return nullptr;
    if (!field->CopyFrom(this)) {
        delete field;
        return nullptr;
    }
    return field;
}

int SCA_Field::GetPath(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    int ok = 1;
    if (m_parent)
        ok = m_parent->GetPath(buffer, size);
    std::size_t used = std::strlen(buffer);
    int n = m_parent ? std::snprintf(buffer + used, size - used, "%c%s", '/', GetName())
                     : std::snprintf(buffer + used, size - used, "%s", GetName());
    if (n < 0 || static_cast<std::size_t>(n) >= size - used)
        return 0;
    return ok;
}
