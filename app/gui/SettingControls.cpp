/*
 * Builds one Qt widget per settings-table row by visiting the row's Field variant, which holds a
 * pointer to a member of TConvertSettings, and keeps each row/widget pair in controls_. Create
 * registers a pair and then calls Show to fill it from the settings. Show turns the value into
 * text through SettingText and puts it in the widget. Read writes the widgets back through the
 * member pointers, or through SetChoice for lists. Read's casts depend on Create having chosen the
 * matching widget type for each field type.
 */
#include "SettingControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <climits>
#include <variant>

#include "GuiText.h"

namespace {

using S = TConvertSettings;

QString Caption(std::string_view text) {
    // The explicit size means the view need not be NUL-terminated.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The table's labels are Chinese; other languages have them in the translations, under
// the context "SettingsTable".
QString TranslatedLabel(std::string_view label) {
    // The view is copied into a QByteArray because translate takes a NUL-terminated char pointer,
    // which a string_view does not promise.
    const QByteArray text(label.data(), qsizetype(label.size()));
    return QCoreApplication::translate("SettingsTable", text.constData());
}

}  // namespace

QString SettingGroupCaption(TSettingGroup group) {
    switch (group) {
        case TSettingGroup::PageAndFont:
            return QCoreApplication::translate("TSettingControls", "页面与字体");
        case TSettingGroup::Layout:
            return QCoreApplication::translate("TSettingControls", "版式");
        case TSettingGroup::Book:
            return QCoreApplication::translate("TSettingControls", "书籍");
        case TSettingGroup::Script:
            return QCoreApplication::translate("TSettingControls", "简繁转换");
        case TSettingGroup::Protection:
            return QCoreApplication::translate("TSettingControls", "保护");
        case TSettingGroup::Encoding:
            return QCoreApplication::translate("TSettingControls", "文字编码");
        case TSettingGroup::None:
            break;
    }
    // TSettingGroup::None, and any group without a case above, fall through to the catch-all
    // caption.
    return QCoreApplication::translate("TSettingControls", "其他");
}

QString SettingCaption(const TSettingRow& row) {
    // A row without a label shows its raw name, which is never translated.
    return row.Label.empty() ? Caption(row.Name) : TranslatedLabel(row.Label);
}

QWidget* TSettingControls::Create(const TSettingRow& row, const TConvertSettings& shown) {
    QWidget* control = std::visit(
        [&](auto field) -> QWidget* {
            using T = decltype(field);
            // A row whose Field holds no member gets no control, so Create returns null and
            // records nothing.
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool S::*>) {
                auto* box = new QCheckBox(SettingCaption(row));
                connect(box, &QCheckBox::toggled, this, &TSettingControls::Changed);
                return box;
            } else if constexpr (std::is_same_v<T, int S::*>) {
                auto* spin = new QSpinBox;
                // The spin box is given the whole int range because setValue clamps to the range,
                // and any stored number should show unchanged.
                spin->setRange(INT_MIN, INT_MAX);
                connect(spin, &QSpinBox::valueChanged, this, &TSettingControls::Changed);
                return spin;
            } else if constexpr (std::is_same_v<T, std::string S::*> ||
                                 std::is_same_v<T, TPageMargins S::*>) {
                auto* edit = new QLineEdit;
                // textEdited fires only for user edits, unlike textChanged, so Show's setText
                // raises no Changed.
                connect(edit, &QLineEdit::textEdited, this, &TSettingControls::Changed);
                return edit;
            } else {
                auto* list = new QComboBox;
                for (const TSettingChoice& c : row.Choices)
                    list->addItem(c.Label.empty() ? Caption(c.Name) : TranslatedLabel(c.Label),
                                  Caption(c.Name));
                connect(list, &QComboBox::activated, this, &TSettingControls::Changed);
                return list;
            }
        },
        row.Field);
    if (!control) return nullptr;
    // A row named "FontSize", for example, gives the object name "settingFontSize".
    control->setObjectName(QStringLiteral("setting") + Caption(row.Name));
    control->setToolTip(Caption(row.Description));
    controls_.emplace_back(&row, control);
    // Show runs after the pair is stored, because it finds controls only through controls_.
    Show(row.Name, shown);
    return control;
}

bool TSettingControls::Has(std::string_view name) const {
    for (const auto& [row, control] : controls_)
        if (row->Name == name) return true;
    return false;
}

void TSettingControls::Show(std::string_view name, const TConvertSettings& settings) {
    // Every pair with the name is updated, not only the first.
    for (const auto& [row, control] : controls_) {
        if (row->Name != name) continue;
        const QString text = Utf8(SettingText(*row, settings));
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setChecked(text == QLatin1String("true"));
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setValue(text.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(text);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentIndex(list->findData(text));
    }
}

void TSettingControls::Read(TConvertSettings& settings) const {
    for (const auto& [row, control] : controls_) {
        std::visit(
            [&, row = row, control = control](auto field) {
                using T = decltype(field);
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return;
                } else if constexpr (std::is_same_v<T, bool S::*>) {
                    settings.*field = static_cast<QCheckBox*>(control)->isChecked();
                } else if constexpr (std::is_same_v<T, int S::*>) {
                    settings.*field = static_cast<QSpinBox*>(control)->value();
                } else if constexpr (std::is_same_v<T, std::string S::*>) {
                    settings.*field = Utf8(static_cast<QLineEdit*>(control)->text());
                } else if constexpr (std::is_same_v<T, TPageMargins S::*>) {
                    TPageMargins margins;
                    // An empty result from ParseMargins counts as success. Any other result leaves
                    // the field as it was.
                    if (ParseMargins(Utf8(static_cast<QLineEdit*>(control)->text()), margins)
                            .empty())
                        settings.*field = margins;
                } else {
                    // The current item's data, a choice name, goes to SetChoice, which sets the
                    // row's field in settings.
                    SetChoice(*row,
                              Utf8(static_cast<QComboBox*>(control)->currentData().toString()),
                              settings);
                }
            },
            row->Field);
    }
}
