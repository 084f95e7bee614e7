// The directory path table of every report and search engine: each directory
// gets a 32-bit id on first sight (0, 1, 2 ...), files store the id instead of
// the text, and a stored table read back keeps its ids.
//
// The name and id tables are kept as the reports and the action processor
// expect them (256 name buckets, 1024 id buckets). A search meets millions of
// directories, so an index by path and one by id sit beside the buckets and
// answer every lookup in constant average time with the same first-match
// results a bucket walk would give. The index keys point at the items' own
// name copies, which live until ClearAll.
#pragma once

#include "SCA_IdHashTable.h"
#include "SCA_NameHashTable.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class SCA_ConfigObj;
class SCA_StringStor;
class SCA_SqlManager;

class SPP_PathHash : public SCA_Object {
public:
    typedef SCA_ListItem<SCA_ULONG> PathItem;

    SPP_PathHash();
    ~SPP_PathHash() override;

    // Id of the path, adding it under the next id when it is new; SCA_NONE for
    // a null path.
    SCA_ULONG GetPathId(const char* path);
    // Stores a path under a given id (reading a stored table back); no test
    // for an equal path or id. Moves the next id above the id. 1 or 0.
    int AddPath(SCA_ULONG id, const char* path);
    // Path text of an id, null when unknown.
    const char* GetPath(SCA_ULONG id) const;
    // Number of stored paths.
    SCA_ULONG GetPathCount() const;
    SCA_ULONG GetNextId() const { return m_nextId; }

    // Empties the table; the next id goes back to 0. Always 1.
    int ClearAll();
    // Makes this table a copy of another, ids included. 1 or 0.
    int SetContent(const SPP_PathHash* other);
    // Directory of the id and the name joined with '/' into buffer (size
    // bytes). 0 when the id is unknown or the result does not fit (the buffer
    // then holds no partial path).
    int BuildFullName(SCA_ULONG id, const char* name, char* buffer, SCA_ULONG size) const;
    // The same for a directory's text at hand (one of this table's paths).
    static int JoinFullName(const char* dir, const char* name, char* buffer, SCA_ULONG size);

    // Stored forms. The configuration form holds one text field per path,
    // named by its id, in the order the paths were added. The line-store form
    // is a count line followed by one "<id> <path>" line per path; line ends
    // and backslashes inside a path are escaped.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);
    int Serialize(SCA_StringStor* stor) const;
    int Deserialize(SCA_StringStor* stor);
    // Database form: one row per path (did, path) in a table made from the
    // "PathHash" template; reading empties the table first and keeps the ids.
    int Serialize(SCA_SqlManager* manager, const char* tableName) const;
    int Deserialize(SCA_SqlManager* manager, const char* tableName);

    // Paths in the order they were added (first id first for GetPathId).
    template <class F>
    void ForEachPath(F&& visit) const
    {
        for (PathItem* item : m_order)
            visit(item->element, item->name);
    }

private:
    SPP_PathHash(const SPP_PathHash&) = delete;
    SPP_PathHash& operator=(const SPP_PathHash&) = delete;

    PathItem* AddNamed(const char* path, SCA_ULONG id);

    std::unique_ptr<SCA_NameHashTable<SCA_ULONG>> m_names;
    std::unique_ptr<SCA_IdHashTable<PathItem*>> m_ids;
    SCA_ULONG m_nextId = 0;

    std::unordered_map<std::string_view, PathItem*> m_byName;
    std::unordered_map<SCA_ULONG, PathItem*> m_byId;
    std::vector<PathItem*> m_order;
};
