// The destination table structure: a table structure that fills itself from
// the catalogue of the database object factory it belongs to.
#pragma once

#include "engine/TableStruct.h"

namespace lw {

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
    LW_CLASS(TDBTableStruct)
public:
    // Binds the factory and selects its database type (and so the date parser).
    void SetDBObjectFactory(TDBObjectFactory* factory);
    TDBObjectFactory* DBObjectFactory() const { return factory_; }

    // Reads the declared types of Schema.Table, then the field names and
    // field types of an empty result of the table ("where 1=0"). A missing
    // table or connection raises the database's error and leaves the table
    // fields, selected fields and field types empty.
    void FillStruct();

private:
    TDBObjectFactory* factory_ = nullptr;
};

}  // namespace lw
