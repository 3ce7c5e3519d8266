#pragma once
// What every piece of the editor works on: the working record, the record rules, the form model,
// the controls by name and the handlers by name. The window owns one; model-only code (the load,
// the rebuild, the checks) runs on one without a window.
#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "marc/marc_record.h"
#include "marc/marc_thinker.h"
#include "services/service_endpoints.h"
#include "ui/editor/description.h"
#include "ui/editor/editor_form.h"

namespace orb::editor {

// What a successful save hands back: the working record after the final rebuild and its ISO 2709
// bytes.
struct EditorResult {
    MarcRecord record;
    QByteArray bytes;
};

// The controls the layout made, by the name the editor gives them ("_246_list", "warn_text",
// "notebook"); buttons are found by the handler they call ("_246_add", "_series_add:800").
class EditorWidgets {
  public:
    void add(const QString& name, QWidget* widget) { widgets_.insert(name, widget); }
    QWidget* widget(const QString& name) const { return widgets_.value(name); }
    template <class T>
    T* get(const QString& name) const {
        return qobject_cast<T*>(widgets_.value(name).data());
    }
    bool has(const QString& name) const { return widgets_.contains(name); }
    QStringList names() const { return widgets_.keys(); }

  private:
    QHash<QString, QPointer<QWidget>> widgets_;
};

// The editor's handlers by name; a button whose handler is not registered stays disabled.
// Handlers of one tag's series forms carry it after a colon ("_series_add:800").
class EditorHandlers {
  public:
    using Handler = std::function<void()>;
    explicit EditorHandlers(ControlSteps& steps) : steps_(steps) {}
    void set(const QString& name, Handler handler) { handlers_.insert(name, std::move(handler)); }
    bool has(const QString& name) const { return handlers_.contains(name); }
    // Runs the handler; false when there is none. What it writes into the entries and boxes is one
    // step of each one's undo history.
    bool call(const QString& name) const {
        auto it = handlers_.find(name);
        if (it == handlers_.end()) return false;
        const ControlStep step(steps_);
        (*it)();
        return true;
    }

  private:
    ControlSteps& steps_;
    QHash<QString, Handler> handlers_;
};

// The services the lookups, verifications and the description dialog reach (tests point them at
// fakes on 127.0.0.1).
struct EditorServices {
    ServiceEndpoints endpoints = ServiceEndpoints::defaults();
    DescriptionDialogServices description;
};

// The fields that three entries write only while they hold a value: the ISBN entry its 020, the
// 044 entry the 044 fields, the 008 entry the 008 while it holds a whole one. While its entry is
// empty (the 008 entry: not 40 characters), the rebuild writes the field as the editor opened it,
// whatever an earlier rebuild wrote from the entry; only "Zastosuj 008 (pełne)" and the clean-up
// tab's edit change that. Each is taken from the working record by the first rebuild that needs it,
// since nothing else writes those fields before one.
struct EntryBoundFields {
    // The 020 the ISBN entry stands for, by identity: the record's first 020 when the editor opened,
    // so that every rebuild writes the entry into that very field; once it has gone, the first 020
    // then in the record (or the one the entry adds to a record without any).
    std::optional<FieldId> isbn_020_field;
    // That 020 as it stood before the entry was written into it; nothing when the entry added it.
    std::optional<MarcField> isbn_020_before;
    bool isbn_020_taken = false;
    // The 044 and 008 fields while their entry writes none; nothing until a rebuild took them.
    std::optional<QList<MarcField>> fields_044;
    std::optional<QList<MarcField>> fields_008;
};

struct EditorContext {
    explicit EditorContext(const NewRecordPolicy& policy = {}, EditorServices services_ = {})
        : policy(policy), thinker(policy), form(policy), handlers(steps), services(std::move(services_)) {}

    QWidget* window = nullptr;  // the editor window; parent of its boxes and dialogs
    NewRecordPolicy policy;
    MarcThinker thinker;
    MarcRecord rec;  // the working record
    EntryBoundFields entry_bound;
    // The steps of the buttons and dialogs that write the form's controls; each binding is given it.
    ControlSteps steps;
    EditorForm form;
    EditorWidgets widgets;
    EditorHandlers handlers;
    EditorServices services;
    std::optional<EditorResult> result;
    // Destroys the window (after a save or a cancel); empty without a window.
    std::function<void()> close;
};

}  // namespace orb::editor
