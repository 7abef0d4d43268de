/*
 * Holds the two destination factories in file-local pointers, which Publish overwrites and the
 * getters return (null before any Publish); the scoped type republishes the earlier pair on
 * destruction, so nested scopes unwind in reverse order.
 */
#include "dbwrite/DestFactories.h"

namespace lw {

namespace {
TDBObjectFactory* gDBObjects = nullptr;
TDBConvertObjectFactory* gConvertObjects = nullptr;
}  // namespace

void TDestFactories::Publish(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects) {
    gDBObjects = dbObjects;
    gConvertObjects = convertObjects;
}

TDBObjectFactory* TDestFactories::DBObjectFactory() { return gDBObjects; }
TDBConvertObjectFactory* TDestFactories::ConvertObjectFactory() { return gConvertObjects; }

// The earlier pair is read in the initialisers, before Publish overwrites it.
TScopedDestFactories::TScopedDestFactories(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects)
    : oldDB_(gDBObjects), oldConvert_(gConvertObjects) {
    TDestFactories::Publish(dbObjects, convertObjects);
}

TScopedDestFactories::~TScopedDestFactories() { TDestFactories::Publish(oldDB_, oldConvert_); }

}  // namespace lw
