#include "dbwrite/ClassInit.h"

#include "base/RttiUtil.h"
#include "dbwrite/DBWriter.h"
#include "dbwrite/SqlWriter.h"
#include "dbwrite/TableDestOptions.h"

namespace lw {

void RegisterDBWriteClasses() {
    // The database writers, found by database type + "Writer".
    TRttiUtil::RegisterClass<TUniDBWriter>();
    TRttiUtil::RegisterClass<TDB2Writer>();
    TRttiUtil::RegisterClass<TSqliteWriter>();
    TRttiUtil::RegisterClass<TPostgresWriter>();
    TRttiUtil::RegisterClass<TSqlWriter>();
    // The destination options of the destination type "Table".
    TRttiUtil::RegisterClass<TTableDestOptions>();
}

}  // namespace lw
