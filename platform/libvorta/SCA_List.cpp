/*
 * Orders two sort records by name, guarding strcmp from null names it cannot take.
 */
#include "SCA_List.h"

int sca_compare_items(const void* a, const void* b)
{
    const char* na = static_cast<const tagSCA_LIST_SORT_ITEM*>(a)->name;
    const char* nb = static_cast<const tagSCA_LIST_SORT_ITEM*>(b)->name;
    if (!na || !nb)
        return (na ? 1 : 0) - (nb ? 1 : 0);
    return std::strcmp(na, nb);
}
