// The window's controls for the rows of the settings table: one control per row, made from
// the row's type and choices and captioned as the table says, so that a row added to the
// table shows up in the window by itself.
#pragma once

#include <QObject>
#include <QString>
#include <string_view>
#include <utility>
#include <vector>

#include "ConvertSettings.h"
#include "SettingsTable.h"

class QWidget;

// The caption of a group of settings.
QString SettingGroupCaption(TSettingGroup group);
// The caption of a row: its label, else its name.
QString SettingCaption(const TSettingRow& row);

class TSettingControls : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // The control of the row, named "setting" and the row's name, showing `shown`: a check
    // box for a switch (captioned), a spin box for a number, a drop-down list of the
    // choices' labels, an edit for text and margins.
    QWidget* Create(const TSettingRow& row, const TConvertSettings& shown);
    const std::vector<std::pair<const TSettingRow*, QWidget*>>& Controls() const {
        return controls_;
    }
    bool Has(std::string_view name) const;

    // Shows the row's value of `settings` in its control (rows without one are skipped).
    void Show(std::string_view name, const TConvertSettings& settings);
    // Puts what the controls show into `settings`; margins that do not read leave the
    // field as it was.
    void Read(TConvertSettings& settings) const;

  signals:
    // Whenever the user changes a value.
    void Changed();

  private:
    std::vector<std::pair<const TSettingRow*, QWidget*>> controls_;
};
