#include "SCA_List.h"

int sca_compare_items(const void* a, const void* b)
{
    const char* na = static_cast<const tagSCA_LIST_SORT_ITEM*>(a)->name;
    const char* nb = static_cast<const tagSCA_LIST_SORT_ITEM*>(b)->name;
    if (!na || !nb)
        return (na ? 1 : 0) - (nb ? 1 : 0);
    return std::strcmp(na, nb);
}

int sca_copy_item_name(char* buffer, const char* name, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    std::size_t len = std::strlen(name);
    if (len < size) {
        std::memcpy(buffer, name, len + 1);
        return 1;
    }
    // Step back over continuation bytes so that no character is cut in two.
    std::size_t cut = size - 1;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    std::memcpy(buffer, name, cut);
    buffer[cut] = 0;
    return 0;
}
