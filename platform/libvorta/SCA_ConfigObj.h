// Configuration object: a named, order-preserving tree of fields and child
// objects. Configuration files, report headers and protocol messages are all
// such trees.
//
// A child object sits in its parent's list like a field (it is an SCA_Field
// with type SCA_FIELD_TYPE_OBJECT), so lookups by name (GetFieldByName,
// IsFieldExists, DeleteField, RemoveField) find fields and child objects
// alike, in list order; GetField(name, SCA_ConfigObj**) finds only child
// objects and the typed value getters only plain fields. Names may repeat;
// lookups find the first entry of a name. Names compare byte for byte.
//
// Values are kept as text, numbers in decimal; a value may hold any bytes.
//
// File form (Save/Load): a line store (SCA_StringStor) whose first string is
// "PELMR-CONFIG 1 <file type> <version>", followed by the tree as Serialize
// writes it. Every entry is one string: "O" name, zero byte, entry count for
// an object; "F" name, zero byte, value for a field; "N" name for a field
// without value. Counts make a cut file fail to load instead of loading half.
#pragma once

#include "SCA_Field.h"
#include "SCA_FieldList.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

class SCA_StringStor;

// Error codes of Load and Save (their error out-parameter).
constexpr SCA_ULONG SCA_CFG_ERR_NONE = 0;
constexpr SCA_ULONG SCA_CFG_ERR_NOT_FOUND = 1; // Load: the file does not exist (nothing is reported)
constexpr SCA_ULONG SCA_CFG_ERR_IO = 2; // a read, write, sync or rename failed
constexpr SCA_ULONG SCA_CFG_ERR_FORMAT = 3; // Load: damaged or cut file (kept aside as "<path>.bad")
constexpr SCA_ULONG SCA_CFG_ERR_FILE_TYPE = 4; // Load: a sound file of another file type

// Longest line Load reads from a configuration file. A line is one entry; the
// longest values the programs store are texts of a few KiB (paths, sealed
// secrets, entries in text form of at most 20 KiB), at most doubled by the
// escapes, so a longer line is damage, not a setting.
constexpr std::size_t SCA_CFG_LINE_LIMIT = 1u << 20;

class SCA_ConfigObj : public SCA_Field {
public:
    explicit SCA_ConfigObj(const char* name = "");
    ~SCA_ConfigObj() override;

    // Entry behaviour, for the whole subtree.
    SCA_ULONG GetDataSize() override;
    int IsConfigObj() const override { return 1; }
    // First child object / first entry of that name in this object's list.
    int FindConfigObj(const char* name, SCA_ConfigObj** obj) override;
    int FindField(const char* name, SCA_Field** field) override;
    SCA_ULONG GetTotalFieldCount() override;
    // Deep copy of name and content from another object; 0 for a plain field.
    int CopyFrom(SCA_Field* src) override;
    // Objects have no one-line text form: both answer 0.
    int WriteText(char* buffer, SCA_ULONG size, SCA_ULONG* pos) override;
    int ReadText(const char* buffer, SCA_ULONG* pos, SCA_ConfigObj* parent) override;
    // Deep compare, the objects' own names included.
    int IsEqual(SCA_Field* other) override;
    SCA_Field* Clone() override;

    // --- Adding. check != 0 refuses a name that an entry already has
    // (level-2 report); 1 or 0.
    int AddField(SCA_Field* field);
    int AddField(SCA_Field* field, int check);
    int AddField(SCA_Field* field, int check, int setParent);
    // Gives the field (or child object) the name and appends it.
    int AddField(const char* name, SCA_Field* field, int check);
    // Creates an empty field at the tail (atTail != 0) or the head.
    int AddField(const char* name, SCA_Field** field, int atTail, int check);

    // Heap memory one entry takes in a tree, with the allocator's own share:
    // a child object (object != 0) or a field, its name of nameLength bytes
    // and, for a field with a value (hasValue != 0), its value of
    // valueLength bytes.
    static std::size_t EntryHeapBytes(int object, std::size_t nameLength, int hasValue, std::size_t valueLength);

    int AddField(const char* name, const char* text, int check = 0);
    int AddField(const char* name, SCA_LONG value, int check = 0);
    int AddField(const char* name, SCA_ULONG value, int check = 0);
    int AddField(const char* name, SCA_USHORT value, int check = 0);
    int AddField(const char* name, SCA_SHORT value, int check = 0);
    int AddField(const char* name, SCA_UINT64 value, int check = 0);
    int AddField(const char* name, SCA_INT64 value, int check = 0);
    int AddField(const char* name, double value, int check = 0);
    int AddField(const char* name, const void* bytes, SCA_ULONG length, int check);

    // Creates a child object at the tail; nullptr when it cannot be made.
    SCA_ConfigObj* AddConfigObj(const char* name);

    // --- Reading plain fields (the first of that name).
    // Copies at most size - 1 bytes, cut on a UTF-8 character boundary.
    int GetField(const char* name, char* buffer, SCA_ULONG size);
    // The whole value ("" for a field without value), or nullptr.
    const char* GetFieldText(const char* name);
    // The whole value, zero bytes included.
    int GetField(const char* name, std::string* value);
    // Decimal text to number; 0 with the output untouched when the field is
    // missing or its text is not a number of that range. Unsigned and signed
    // targets of one width accept each other's range (same bits).
    int GetField(const char* name, SCA_ULONG* value);
    int GetField(const char* name, SCA_LONG* value);
    int GetField(const char* name, SCA_USHORT* value);
    int GetField(const char* name, SCA_SHORT* value);
    int GetField(const char* name, SCA_UINT64* value);
    int GetField(const char* name, SCA_INT64* value);
    int GetField(const char* name, double* value);
    // First child object of that name (stays in the list).
    int GetField(const char* name, SCA_ConfigObj** obj);

    // --- Entries of any kind.
    int GetFieldByName(const char* name, SCA_Field** field);
    int GetFieldById(SCA_ULONG id, SCA_Field** field); // name is the id in decimal
    int GetFieldByIndex(SCA_ULONG pos, SCA_Field** field);
    int DeleteFieldByIndex(SCA_ULONG pos);
    int IsFieldExists(const char* name);
    SCA_ULONG GetFieldCount() const { return m_fields.Count(); }
    SCA_FieldList* GetFieldList() { return &m_fields; }
    SCA_Field* GetHead() const { return m_fields.GetHead(); }

    int MoveItemToHead(const char* name) { return m_fields.MoveItemToHead(name); }
    int MoveItemToTail(const char* name) { return m_fields.MoveItemToTail(name); }
    int MoveItemUp(const char* name) { return m_fields.MoveItemUp(name); }
    int MoveItemDown(const char* name) { return m_fields.MoveItemDown(name); }

    // --- Changing. SetField replaces the value of the first plain field of
    // that name, or adds the field.
    int SetField(const char* name, const char* text);
    int SetField(const char* name, SCA_LONG value);
    int SetField(const char* name, SCA_ULONG value);
    int SetField(const char* name, SCA_USHORT value);
    int SetField(const char* name, SCA_SHORT value);
    int SetField(const char* name, SCA_UINT64 value);
    int SetField(const char* name, SCA_INT64 value);
    int SetField(const char* name, double value);
    int SetField(const char* name, const void* bytes, SCA_ULONG length);

    // Unlinks the first entry of that name without deleting it; the caller
    // owns it then. 1 or 0.
    int RemoveField(const char* name);
    // Unlinks and deletes the first entry of that name.
    int DeleteField(const char* name);
    // Deletes every entry.
    int Clear();

    // Deep copies. SetContent replaces the entries and keeps this object's
    // name; CloneObj makes a new object (name included).
    int SetContent(SCA_ConfigObj* src);
    SCA_ConfigObj* CloneObj();
    // Deep compare of the entries (names, kinds, values, order); the two
    // roots' own names are not compared.
    int IsEqualTree(SCA_ConfigObj* other);

    // --- Line store. Deserialize keeps this object's name; on any failure
    // (cut or damaged store) the object is left empty.
    int Serialize(SCA_StringStor* store);
    int Deserialize(SCA_StringStor* store);

    // --- Files (see the file form above). Save writes a temporary file
    // beside path and renames it over the old file; an existing file keeps
    // its mode unless a mode is given (or set with SetFileMode; 0600 for
    // files holding secrets). Load clears the object first; on failure it
    // stays empty. error (when given) receives an SCA_CFG_ERR_ code.
    int Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error = nullptr);
    int Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error, mode_t mode);
    void SetFileMode(mode_t mode)
    {
        m_fileMode = mode;
        m_hasFileMode = true;
    }
    int Load(const char* path, SCA_ULONG* error = nullptr);
    // Refuses (SCA_CFG_ERR_FILE_TYPE) a file of another file type.
    int Load(const char* path, SCA_ULONG expectedFileType, SCA_ULONG* error);
    // Reads the file as Load does and changes nothing: a damaged file stays
    // where it is (SCA_CFG_ERR_FORMAT) and nothing is reported, so that a
    // look at a file leaves it to its own loader.
    int Inspect(const char* path, SCA_ULONG* error = nullptr);
    // Keeps the file at path aside as "<path>.bad" or, when copies are
    // there, "<path>.bad.N" numbered after the highest one, never replacing
    // an earlier copy: moved there (move 1) or copied there with its bytes
    // (move 0). The name used goes to *aside. Of the copies (regular files
    // of those names), the newest 10 stay; older ones are removed. 1, or 0
    // with errno set.
    static int KeepAside(const char* path, int move, std::string* aside);
    // File type and version that the last successful Load read.
    SCA_ULONG GetFileType() const { return m_fileType; }
    SCA_ULONG GetFileVersion() const { return m_fileVersion; }

    // --- Enciphering with a key text (AES-256-GCM, the key being the
    // SHA-256 of the text). Encrypt replaces the entries by one sealed field;
    // Decrypt restores them and fails (0, the object unchanged) for another
    // key or an altered object. The two trailing arguments are kept for the
    // callers' form and must be 0.
    int Encrypt(const char* keyText, SCA_ULONG reserved1, SCA_ULONG reserved2);
    int Decrypt(const char* keyText, SCA_ULONG reserved1, SCA_ULONG reserved2);

private:
    friend class SCA_ConfigTreeSink;

    SCA_Field* FindPlainField(const char* name);
    const char* ValueOf(const char* name, std::size_t* length);
    template <class T>
    int GetIntegerField(const char* name, unsigned bits, T* value);
    int IsDuplicate(const char* name, int reportNumber);
    int CanTake(SCA_Field* field);
    int AddNewField(const char* name, const void* bytes, std::size_t length, int check);
    int SetNewValue(const char* name, const void* bytes, std::size_t length);
    int CloneEntries(SCA_ConfigObj* src, SCA_FieldList* into);
    void TakeEntries(SCA_FieldList& from);
    int SerializeTree(SCA_StringStor* store, std::string& scratch);
    int LoadFile(const char* path, const SCA_ULONG* expectedFileType, SCA_ULONG* error, bool inspect);
    int SaveFile(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error, const mode_t* mode);

    SCA_FieldList m_fields;
    SCA_ULONG m_fileType = 0;
    SCA_ULONG m_fileVersion = 0;
    mode_t m_fileMode = 0;
    bool m_hasFileMode = false;
};
