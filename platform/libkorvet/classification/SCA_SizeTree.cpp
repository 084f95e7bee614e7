/*
 * Keeps a directory tree as linked lists of named entries, where an entry with a subtree is a
 * subdirectory. Ownership runs downwards: a tree frees its entries, and each entry's subtree frees
 * its own in turn. Parent pointers run upwards without ownership and serve the action counts and
 * the joined paths. Lookups by id or path go down through the entries.
 */
#include "SCA_SizeTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

SCA_SizeTree::~SCA_SizeTree()
{
    tagSCA_SIZE_LIST_ITEM* item = m_itemList.first;
    while (item) {
        // The next pointer is read before the entry that holds it is deleted.
        tagSCA_SIZE_LIST_ITEM* next = item->next;
        std::free(item->name);
        delete item->tree;
        delete item;
        item = next;
    }
}

tagSCA_SIZE_LIST_ITEM* SCA_SizeTree::AddItem(const char* name, SCA_SizeTree* subtree)
{
    auto* item = new (std::nothrow) tagSCA_SIZE_LIST_ITEM;
    char* copy = name ? strdup(name) : nullptr;
    // Either allocation may have failed, so both are released; the subtree has not been taken over
    // and stays with the caller. A null name is accepted, but GetItem and DeleteItem can't find
    // such an entry.
    if (!item || (name && !copy)) {
        delete item;
        std::free(copy);
        return nullptr;
    }
    item->name = copy;
    item->tree = subtree;
    if (subtree) {
        subtree->SetParentTree(this);
        // The subtree borrows the entry's copy of the name, so that name must live as long as the
        // subtree is used.
        subtree->SetName(copy);
    }
    tagSCA_SIZE_LIST_ITEM** tail = &m_itemList.first;
    // The walk to the end keeps entries in the order they were added, at a cost that grows with
    // their number.
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
    ++m_itemList.count;
    return item;
}

int SCA_SizeTree::GetItem(const char* name, tagSCA_SIZE_LIST_ITEM** item)
{
    for (tagSCA_SIZE_LIST_ITEM* it = m_itemList.first; it && name; it = it->next) {
        if (it->name && std::strcmp(it->name, name) == 0) {
            if (item)
                *item = it;
            return 1;
        }
    }
    return 0;
}

int SCA_SizeTree::DeleteItem(const char* name)
{
    // Holding the address of the link lets the first entry be unlinked in the same way as a later
    // one.
    for (tagSCA_SIZE_LIST_ITEM** link = &m_itemList.first; *link && name; link = &(*link)->next) {
        tagSCA_SIZE_LIST_ITEM* it = *link;
        if (it->name && std::strcmp(it->name, name) == 0) {
            *link = it->next;
            // Only the entry count drops here; the file, space and filter totals of this tree and
            // its parents are left to the caller.
            --m_itemList.count;
            std::free(it->name);
            delete it->tree;
            delete it;
            return 1;
        }
    }
    return 0;
}

void SCA_SizeTree::AddActionCount()
{
    for (SCA_SizeTree* tree = this; tree; tree = tree->m_parentTree)
        ++tree->m_actionCount;
}

SCA_ULONG SCA_SizeTree::CalcTotalItems()
{
    // A subdirectory counts as an entry itself as well as through its contents: 3 entries, one of
    // them a subtree with 2, give 5.
    SCA_ULONG total = m_itemList.count;
    for (tagSCA_SIZE_LIST_ITEM* it = m_itemList.first; it; it = it->next)
        if (it->tree)
            total += it->tree->CalcTotalItems();
    return total;
}

namespace {

int JoinUp(SCA_SizeTree* tree, char* buffer, SCA_ULONG size, SCA_ULONG* length, bool ids)
{
    // Parts are gathered from this tree up to the root, then joined in reverse so that the root
    // comes first.
    std::vector<std::string> parts;
    for (SCA_SizeTree* t = tree; t; t = t->GetParentTree())
        parts.push_back(ids ? std::to_string(t->GetTreeId()) : std::string(t->GetName() ? t->GetName() : ""));
    std::string text;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // No second slash follows a part that ends in one: root "/" and "usr" give "/usr". An
        // empty root name adds no leading slash.
        if (!text.empty() && text.back() != '/')
            text += '/';
        text += *it;
    }
    // The size must include the ending zero, so "/usr" needs 5 bytes. On failure the length is not
    // written.
    if (!buffer || text.size() + 1 > size) {
        if (buffer && size)
            buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (length)
        *length = static_cast<SCA_ULONG>(text.size());
    return 1;
}

} // namespace

int SCA_SizeTree::BuildFullName(char* buffer, SCA_ULONG size, SCA_ULONG* length)
{
    return JoinUp(this, buffer, size, length, false);
}

int SCA_SizeTree::BuildFullId(char* buffer, SCA_ULONG size, SCA_ULONG* length)
{
    return JoinUp(this, buffer, size, length, true);
}

int SCA_SizeTree::GetDirectoryById(SCA_ULONG id, SCA_SizeTree** tree)
{
    // This tree is tested before its subtrees, which follow in list order, so the first match wins
    // if an id occurs twice.
    if (m_treeId == id) {
        if (tree)
            *tree = this;
        return 1;
    }
    for (tagSCA_SIZE_LIST_ITEM* it = m_itemList.first; it; it = it->next)
        if (it->tree && it->tree->GetDirectoryById(id, tree))
            return 1;
    return 0;
}

int SCA_SizeTree::GetDirectory(const char* path, SCA_SizeTree** tree)
{
    if (!path)
        return 0;
    SCA_SizeTree* current = this;
    std::string rest(path);
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t slash = rest.find('/', pos);
        std::string part = rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Empty parts are skipped, so "a//b/" leads to the same tree as "a/b", and an empty path
        // gives this tree itself.
        if (!part.empty()) {
            tagSCA_SIZE_LIST_ITEM* item = nullptr;
            // An entry without a subtree is a file and ends the search with 0, even as the last
            // part; the output is then left as it was.
            if (!current->GetItem(part.c_str(), &item) || !item->tree)
                return 0;
            current = item->tree;
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    if (tree)
        *tree = current;
    return 1;
}
