// Wires a session's option models to the wizard's controllers: creates the
// controllers in a fixed order (source, destination, item map, field map,
// preview, rows select, execute, misc), gives each its model and package,
// and passes changes on (a new source refreshes the destination's offer and
// the field map; a new table refreshes the field map). The form mapper walks
// the controllers in that order; the save/load agent saves, opens and asks
// before closing.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace lw {

class TConvertSession;
class TConvertSessionExecuteController;
class TConvertUIPackage;
class TDataConvertController;
class TDesktopHost;
class TRdfSourceController;
class TTableDestController;
class TTableFieldMapController;

class TConvertSessionFormMapper {
public:
    void Add(TDataConvertController* controller) { controllers_.push_back(controller); }
    // Every controller's LoadSessionOptions, in order.
    void LoadAll();
    // Every controller's SaveSessionOptions, in order.
    void SaveAll();
    // Every controller's CheckValid in order; false at the first failure.
    bool ValidateAll();
    const std::vector<TDataConvertController*>& Controllers() const { return controllers_; }

private:
    std::vector<TDataConvertController*> controllers_;
};

class TConvertSessionSaveLoadAgent {
public:
    TConvertSessionSaveLoadAgent(TDesktopHost& host, TConvertSession& session, TConvertSessionFormMapper& mapper)
        : host_(host), session_(session), mapper_(mapper) {}
    // The views go into the models; then, when the session changed, asks
    // "Save changed session now?" with Save / Discard / Cancel. Save needs
    // every controller valid and the save window confirmed; Cancel, a page
    // that does not validate or a cancelled save window keep the wizard open.
    bool CanClose(QWidget* parent);
    // "Save Session": when every controller validates, the views go into the
    // models and the save window runs; true when the file exists.
    bool Save(QWidget* parent);
    // The session's file, then every controller shows its model. Raises
    // "Can not load session" (the detail is in the log).
    void Open(const std::string& fileName);

private:
    bool SaveAs(QWidget* parent);
    TDesktopHost& host_;
    TConvertSession& session_;
    TConvertSessionFormMapper& mapper_;
};

class TConvertSessionViewConfiguration {
public:
    TConvertSessionViewConfiguration(TDesktopHost& host, TConvertSession& session, TConvertUIPackage& package);
    ~TConvertSessionViewConfiguration();

    TDataConvertController& SourceController() const { return *source_; }
    // The RDF source controller of the file (1 To 1) or of the first file.
    TRdfSourceController& RdfSourceController() const;
    TTableDestController& DestController() const { return *dest_; }
    TDataConvertController& ItemMapController() const { return *itemMap_; }
    TTableFieldMapController& FieldMapController() const { return *fieldMap_; }
    TDataConvertController& PreviewController() const { return *preview_; }
    TDataConvertController& RowsSelectController() const { return *rowsSelect_; }
    TConvertSessionExecuteController& ExecuteController() const { return *execute_; }
    TDataConvertController& MiscController() const { return *misc_; }
    TConvertSessionFormMapper& FormMapper() { return mapper_; }
    TConvertSessionSaveLoadAgent& Agent() { return *agent_; }

private:
    TConvertSession& session_;
    TConvertSessionFormMapper mapper_;
    std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
    std::unique_ptr<TDataConvertController> source_;
    std::unique_ptr<TTableDestController> dest_;
    std::unique_ptr<TDataConvertController> itemMap_;
    std::unique_ptr<TTableFieldMapController> fieldMap_;
    std::unique_ptr<TDataConvertController> preview_;
    std::unique_ptr<TDataConvertController> rowsSelect_;
    std::unique_ptr<TConvertSessionExecuteController> execute_;
    std::unique_ptr<TDataConvertController> misc_;
};

}  // namespace lw
