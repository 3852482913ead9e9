#pragma once

#include "exchange/ImportSink.h"
#include "model/TODOList.h"
#include "platform/ObjectHandle.h"

class DataModelProtocol;
class NewProjectFactory;
class TODOList;

// Imported files become a new project of the store, made as every new project is (default
// quadrant titles and colours), and items in it.
class StoreImportSink : public ImportSink
{
public:
    StoreImportSink(DataModelProtocol& dataModel, NewProjectFactory& factory) : m_dataModel(dataModel), m_factory(factory) {}

    void newProject(const QString& name) override;
    bool newItem(const ImportedItem& item) override;

    // The project made last; none before newProject.
    TODOList* project() const { return m_project.get(); }

private:
    DataModelProtocol& m_dataModel;
    NewProjectFactory& m_factory;
    ObjectHandle<TODOList> m_project;
};
