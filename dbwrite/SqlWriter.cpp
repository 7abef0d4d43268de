#include "dbwrite/SqlWriter.h"

#include "base/StrUtil.h"

namespace lw {

TSqlWriter::TSqlWriter() : creator_(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* structure) {
    table_ = structure;
    creator_->SetTableStruct(structure);
    SetFieldNames(structure ? structure->SelectedFields : std::vector<std::string>{});
}

void TSqlWriter::BeforeWork() {
    // The statement is built first: a statement that cannot be built (an
    // update key that is not written) leaves no file behind.
    std::string sql = creator_->GetWriteSql();
    Open();
    if (table_ && LowerCase(table_->LoadType) == "replace") WriteText(creator_->GetDeleteSql() + ";\r\n");
    template_ = sql + ";\r\n";
}

void TSqlWriter::SetValue(int index, const std::string& text) { row_ = creator_->FillValue(row_, index, text); }

void TSqlWriter::SetNull(int index) { row_ = creator_->FillNull(row_, index); }

void TSqlWriter::InitBySourceTableStruct(const TTableStruct& structure) {
    TFileWriter::InitBySourceTableStruct(structure);
    creator_->SetSourceFieldTypes(structure.FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { creator_->ReadSourceSample(rows); }

}  // namespace lw
