// Where a record writes its stored form: one description of a record's
// entries (a Write(SCA_ConfigSink&) member) serves both a configuration tree
// (SCA_ConfigTreeSink) and the file's own records written straight from the
// values (SCA_ConfigText), so the two forms cannot drift apart.
//
// Entries go to the object opened last; Begin opens a child object at its
// place among the entries and End closes it. Each call answers 1, or 0 when
// the entry could not be stored (the sink then refuses everything after).
#pragma once

#include "SCA_ConfigObj.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class SCA_ConfigSink {
public:
    virtual ~SCA_ConfigSink() = default;

    // A field; a null value is a field without value (as a null text is for
    // SCA_ConfigObj::AddField). Inline, so a literal name's length is known
    // where it is written.
    int Bytes(const char* name, const char* value, std::size_t length)
    {
        return Field(name, name ? std::strlen(name) : 0, value, length);
    }
    // Bytes with the name's length.
    virtual int Field(const char* name, std::size_t nameLength, const char* value, std::size_t length) = 0;
    virtual int Begin(const char* name) = 0;
    virtual int End() = 0;
    // The entries of a tree built aside, in order, at this place; the tree
    // may be left empty.
    virtual int TakeEntries(SCA_ConfigObj* from) = 0;
    // A copy of a kept tree, its name included, as a child object.
    virtual int CopyTree(SCA_ConfigObj* tree) = 0;

    // The values as SCA_ConfigObj::AddField writes them.
    int Text(const char* name, const char* text) { return Bytes(name, text, text ? std::strlen(text) : 0); }
    int Long(const char* name, SCA_LONG value) { return Number(name, value); }
    int Ulong(const char* name, SCA_ULONG value) { return Number(name, value); }
    int Uint64(const char* name, SCA_UINT64 value) { return Number(name, value); }
    int Int64(const char* name, SCA_INT64 value) { return Number(name, value); }
    int Double(const char* name, double value);

private:
    template <class T>
    int Number(const char* name, T value)
    {
        char text[24];
        char* end = std::to_chars(text, text + sizeof text, value).ptr;
        return Bytes(name, text, static_cast<std::size_t>(end - text));
    }
};

// Builds the entries into a configuration tree, below root.
class SCA_ConfigTreeSink : public SCA_ConfigSink {
public:
    explicit SCA_ConfigTreeSink(SCA_ConfigObj* root);
    int Field(const char* name, std::size_t nameLength, const char* value, std::size_t length) override;
    int Begin(const char* name) override;
    int End() override;
    int TakeEntries(SCA_ConfigObj* from) override;
    int CopyTree(SCA_ConfigObj* tree) override;

private:
    std::vector<SCA_ConfigObj*> m_open;
    bool m_ok;
};

// The records of a configuration file, written straight from the values
// without a tree: the same bytes SCA_ConfigObj::Save writes for the tree of
// the same entries. Begin the root object first; Save once it is closed.
// Clear keeps the room for the next use.
class SCA_ConfigText : public SCA_ConfigSink {
public:
    int Field(const char* name, std::size_t nameLength, const char* value, std::size_t length) override;
    int Begin(const char* name) override;
    int End() override;
    int TakeEntries(SCA_ConfigObj* from) override;
    int CopyTree(SCA_ConfigObj* tree) override;

    void Clear();
    void Reserve(std::size_t bytes) { Room(bytes); }
    std::size_t Size() const { return m_size; }

    // The records of one entry (a field, or an object with all it holds),
    // as Mark before and after it delimits them, so a later text can take
    // them again unchanged (CopyEntry) instead of writing the entry anew.
    struct Piece {
        std::size_t from = 0, to = 0; // bytes
        std::size_t objectFrom = 0, objectTo = 0; // objects begun
    };
    // Where the next record goes; a piece runs from one mark to another,
    // taken while the same object is open.
    Piece Mark() const { return {m_size, m_size, m_counts.size(), m_counts.size()}; }
    static Piece Between(const Piece& before, const Piece& after)
    {
        return {before.from, after.from, before.objectFrom, after.objectFrom};
    }
    // Appends the entry piece of from (a text whose objects in the piece
    // are all closed) as one entry of the object open here, the bytes as
    // they are and the counts of its objects with them. 1, or 0 as Field.
    int CopyEntry(const SCA_ConfigText& from, const Piece& piece);
    // As SCA_ConfigObj::Save with a mode: atomic, the file at mode.
    int Save(const char* path, SCA_ULONG fileType, SCA_ULONG version, SCA_ULONG* error, mode_t mode) const;

private:
    // Stores a record and counts it in the open object (the root object
    // in none).
    int Record(char kind, const char* name, std::size_t nameLength, const char* value, std::size_t length);
    int Entries(SCA_ConfigObj* obj);
    // Makes room for bytes more after m_size.
    void Room(std::size_t bytes)
    {
        if (bytes > m_room - m_size)
            Grow(bytes);
    }
    void Grow(std::size_t bytes);

    // The records as the file holds them, escaped, each with its line end,
    // so a save only copies them out; an object's record lacks its entry
    // count, which goes before the line end at m_countAt[i] for the object
    // begun i-th (its count in m_counts[i]).
    std::unique_ptr<char[]> m_text;
    std::size_t m_size = 0;
    std::size_t m_room = 0;
    std::vector<SCA_ULONG> m_counts;
    std::vector<std::size_t> m_countAt;
    std::vector<std::size_t> m_open; // indexes into m_counts
    bool m_ok = true;
};
