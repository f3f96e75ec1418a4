// The record of a list whose name field is name, none when there is no such record: the demo data's
// sheet tables look their sheets up by asset name.
#pragma once

#include <string>
#include <vector>

template <class Record>
const Record* qzFindNamed(const std::vector<Record>& records, const std::string& name) {
    for (const Record& record : records)
        if (name == record.name) return &record;
    return nullptr;
}
