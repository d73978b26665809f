// SPDX-License-Identifier: MIT
// tavrin.exe: the window on Windows, on the system's serial ports and clock;
// a start while it is open in this session brings it to the front and ends.

#include <windows.h>

#include <memory>

#include "history/history_settings.h"
#include "serial/port_list.h"
#include "serial/system_serial_port.h"
#include "winapp/ini_settings_store_windows.h"
#include "winapp/instance_gate_windows.h"
#include "winapp/main_dialog_windows.h"
#include "window/last_run.h"
#include "window/local_time_text.h"
#include "window/serial_check.h"
#include "window/station_settings.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // One window per user and session: a second start brings the first forward.
    tavrin::InstanceGate gate(tavrin::MainWindowKey());
    if (!gate.first()) {
        if (gate.bringRunningForward()) return 0;
        ::MessageBoxW(nullptr, L"tavrin is running already, but its window does not show.", L"tavrin",
                      MB_OK | MB_ICONERROR);
        return 1;
    }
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
    if (!dialog.Create()) return 1;
    gate.mark(dialog.GetSafeHwnd());
    dialog.DoModal();
    return 0;
}
