#pragma once
// Shared fixtures of the dataset tests: a client dataset with a few typed columns and a
// recorder that logs dataset events by name.

#include <string>
#include <vector>

#include "rt/data/ClientDataSet.h"

namespace rt::test {

// Logs every dataset event it is bound to, in order.
struct EventLog {
    std::vector<std::string> names;
    // When set, the Before event of that name raises EAbort.
    std::string abortIn;

    void hit(const char* name) {
        names.push_back(name);
        if (abortIn == name)
            Abort();
    }
    void BeforeOpen(TDataSet*) { hit("BeforeOpen"); }
    void AfterOpen(TDataSet*) { hit("AfterOpen"); }
    void BeforeClose(TDataSet*) { hit("BeforeClose"); }
    void AfterClose(TDataSet*) { hit("AfterClose"); }
    void BeforeInsert(TDataSet*) { hit("BeforeInsert"); }
    void AfterInsert(TDataSet*) { hit("AfterInsert"); }
    void BeforeEdit(TDataSet*) { hit("BeforeEdit"); }
    void AfterEdit(TDataSet*) { hit("AfterEdit"); }
    void BeforePost(TDataSet*) { hit("BeforePost"); }
    void AfterPost(TDataSet*) { hit("AfterPost"); }
    void BeforeCancel(TDataSet*) { hit("BeforeCancel"); }
    void AfterCancel(TDataSet*) { hit("AfterCancel"); }
    void BeforeDelete(TDataSet*) { hit("BeforeDelete"); }
    void AfterDelete(TDataSet*) { hit("AfterDelete"); }
    void BeforeScroll(TDataSet*) { hit("BeforeScroll"); }
    void AfterScroll(TDataSet*) { hit("AfterScroll"); }
    void OnNewRecord(TDataSet*) { hit("OnNewRecord"); }

    void bind(TDataSet& ds) {
        using E = TDataSetNotifyEvent;
        ds.BeforeOpen = E::bind<&EventLog::BeforeOpen>(this);
        ds.AfterOpen = E::bind<&EventLog::AfterOpen>(this);
        ds.BeforeClose = E::bind<&EventLog::BeforeClose>(this);
        ds.AfterClose = E::bind<&EventLog::AfterClose>(this);
        ds.BeforeInsert = E::bind<&EventLog::BeforeInsert>(this);
        ds.AfterInsert = E::bind<&EventLog::AfterInsert>(this);
        ds.BeforeEdit = E::bind<&EventLog::BeforeEdit>(this);
        ds.AfterEdit = E::bind<&EventLog::AfterEdit>(this);
        ds.BeforePost = E::bind<&EventLog::BeforePost>(this);
        ds.AfterPost = E::bind<&EventLog::AfterPost>(this);
        ds.BeforeCancel = E::bind<&EventLog::BeforeCancel>(this);
        ds.AfterCancel = E::bind<&EventLog::AfterCancel>(this);
        ds.BeforeDelete = E::bind<&EventLog::BeforeDelete>(this);
        ds.AfterDelete = E::bind<&EventLog::AfterDelete>(this);
        ds.BeforeScroll = E::bind<&EventLog::BeforeScroll>(this);
        ds.AfterScroll = E::bind<&EventLog::AfterScroll>(this);
        ds.OnNewRecord = E::bind<&EventLog::OnNewRecord>(this);
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
};

// A client dataset ID (Integer), NAME (String 10), AMT (Float), D (Date), created empty.
inline TClientDataSet* MakePeople(TComponent* owner) {
    auto* cds = Create<TClientDataSet>(owner);
    cds->SetName("cdsMain");
    cds->FieldDefs()->Add("ID", ftInteger);
    cds->FieldDefs()->Add("NAME", ftString, 10);
    cds->FieldDefs()->Add("AMT", ftFloat);
    cds->FieldDefs()->Add("D", ftDate);
    cds->CreateDataSet();
    return cds;
}

// Appends rows of (ID, NAME) with Null for the other columns.
inline void AddRows(TDataSet* ds, std::initializer_list<std::pair<int, const char*>> rows) {
    for (const auto& [id, name] : rows)
        ds->AppendRecord({id, name ? Variant(name) : Variant::Null()});
}

// The ID column of every record in view order (moves the cursor).
inline std::vector<int> Ids(TDataSet* ds) {
    std::vector<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next())
        ids.push_back(ds->FieldByName("ID")->AsInteger());
    return ids;
}

} // namespace rt::test
