// The destination side's database objects, published process-wide by the
// application (or by a test) so that the option classes the class registry
// creates with no arguments find the destination connection. Not owned.
#pragma once

namespace lw {

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDestFactories {
public:
    static void Publish(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects);
    static TDBObjectFactory* DBObjectFactory();
    static TDBConvertObjectFactory* ConvertObjectFactory();
};

// Publishes the two factories for its lifetime, restoring the earlier ones.
class TScopedDestFactories {
public:
    TScopedDestFactories(TDBObjectFactory* dbObjects, TDBConvertObjectFactory* convertObjects);
    ~TScopedDestFactories();
    TScopedDestFactories(const TScopedDestFactories&) = delete;
    TScopedDestFactories& operator=(const TScopedDestFactories&) = delete;

private:
    TDBObjectFactory* oldDB_;
    TDBConvertObjectFactory* oldConvert_;
};

}  // namespace lw
