// SPDX-License-Identifier: MIT
// tavrin.exe: the window on Windows, on the system's serial ports and clock.

#include <windows.h>

#include <memory>

#include "history/history_settings.h"
#include "serial/port_list.h"
#include "serial/system_serial_port.h"
#include "winapp/ini_settings_store_windows.h"
#include "winapp/main_dialog_windows.h"
#include "window/last_run.h"
#include "window/local_time_text.h"
#include "window/serial_check.h"
#include "window/station_settings.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    tavrin::win::DialogServices services;
    services.port = tavrin::CreateSystemSerialPort();
    services.clock = std::make_unique<tavrin::SteadyClock>();
    services.listPorts = tavrin::ListPorts;
    services.keepRecords = true;
    tavrin::StationSettings station;
    if (std::wstring file = tavrin::IniSettingsStore::DefaultFile(); !file.empty()) {
        station = tavrin::ReadStationSettings(tavrin::IniSettingsStore(file, L"station"));
        services.settings = std::make_unique<tavrin::IniSettingsStore>(std::move(file));
    }
    const tavrin::history::HistoryChoice records = tavrin::history::ChooseHistory({});
    services.station = tavrin::StationSetup{.settings = station,
                                            .lookup = tavrin::LocalRecordsLookup(records),
                                            .timeOfDay = tavrin::LocalTimeOfDay,
                                            .lastRun = tavrin::LocalLastRunLookup(records)};
    tavrin::win::CtavrinDlg dialog(std::move(services));
    dialog.DoModal();
    return 0;
}
