// One named entry of a configuration object: a plain field holding its value
// as text (numbers in decimal), or, through the derived SCA_ConfigObj, a child
// object. Entries are linked into their parent's SCA_FieldList.
#pragma once

#include "SCA_Object.h"

#include <cstddef>

class SCA_ConfigObj;
class SCA_FieldList;

// Type codes of list entries. Only plain fields have a text form.
constexpr SCA_ULONG SCA_FIELD_TYPE_FIELD = 1;
constexpr SCA_ULONG SCA_FIELD_TYPE_OBJECT = 2;

class SCA_Field : public SCA_Object {
    friend class SCA_FieldList;
    friend class SCA_ConfigObj;

public:
    explicit SCA_Field(const char* name = "Field", SCA_ConfigObj* parent = nullptr);
    ~SCA_Field() override;

    SCA_Field(const SCA_Field&) = delete;
    SCA_Field& operator=(const SCA_Field&) = delete;

    // Bytes this entry needs in the text form (an upper bound).
    virtual SCA_ULONG GetDataSize();
    // 1 for a child object, 0 for a plain field.
    virtual int IsConfigObj() const { return 0; }
    // Lookups below this entry: a plain field has nothing below it.
    virtual int FindConfigObj(const char* name, SCA_ConfigObj** obj);
    virtual int FindField(const char* name, SCA_Field** field);
    virtual SCA_ULONG GetTotalFieldCount() { return 1; }
    // Copies name, value and type.
    virtual int CopyFrom(SCA_Field* src);
    // Text form: type digit, 0x01, name, 0x01, value, 0x01. The write refuses
    // (0) when the buffer of `size` bytes cannot take it from *pos.
    virtual int WriteText(char* buffer, SCA_ULONG size, SCA_ULONG* pos);
    virtual int ReadText(const char* buffer, SCA_ULONG* pos, SCA_ConfigObj* parent);
    virtual int IsEqual(SCA_Field* other);
    virtual SCA_Field* Clone();
    // Appends the path ("Root/A/B") to the zero-terminated text in buffer,
    // never writing more than size bytes; 0 when it had to be cut.
    virtual int GetPath(char* buffer, SCA_ULONG size);

    const char* GetName() const { return m_name ? m_name : ""; }
    // strlen(GetName()): a name never holds a zero byte.
    SCA_ULONG GetNameLength() const { return m_name ? m_nameSize - 2 : 0; }
    int SetName(const char* name);

    // The value text, or nullptr when the field has none. A value may hold
    // any bytes, zero bytes included; GetValueLength gives its length.
    const char* GetValue() const { return m_value; }
    SCA_ULONG GetValueLength() const { return m_value ? m_valueSize - 2 : 0; }
    int SetValue(SCA_LONG value);
    int SetValue(SCA_ULONG value);
    int SetValue(const char* text);
    int SetValue(const void* bytes, SCA_ULONG length);

    SCA_ULONG GetType() const { return m_type; }
    SCA_ConfigObj* GetParent() const { return m_parent; }
    void SetParent(SCA_ConfigObj* parent) { m_parent = parent; }
    SCA_Field* GetNext() const { return m_next; }
    SCA_Field* GetPrev() const { return m_prev; }

protected:
    // Replaces the name by a copy of `length` bytes; 0 when out of memory.
    int AssignName(const char* name, std::size_t length);

    // Short names and values live in the entry itself, longer ones on the
    // heap, and those of 64 KiB or more in the page pool (SCA_PagePool): a
    // tree of many small entries takes one allocation per entry.
    static constexpr std::size_t kInlineName = 24;
    static constexpr std::size_t kInlineValue = 32;

    SCA_ULONG m_type = SCA_FIELD_TYPE_FIELD;
    SCA_ConfigObj* m_parent = nullptr;
    SCA_Field* m_next = nullptr;
    SCA_Field* m_prev = nullptr;
    char* m_name = nullptr; // m_nameBuf, the heap or the page pool
    char* m_value = nullptr; // m_valueBuf, the heap, the page pool, or nullptr without a value
    SCA_ULONG m_nameSize = 0; // name length + 2
    SCA_ULONG m_valueSize = 0; // value length + 2; 0 without a value

private:
    void FreeName();
    void FreeValue();

    char m_nameBuf[kInlineName];
    char m_valueBuf[kInlineValue];
};
