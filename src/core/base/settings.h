#pragma once
// The live settings as the conversations see them: the main window's
// run-time copies and the configuration window's controls, read at the
// moment of use. A view only: it owns nothing and changes nothing.
#include <functional>
#include <string>

#include "base/controls.h"
#include "base/models.h"

namespace kestora {

struct Settings {
    const int& Model;
    const std::string& IbfmText;
    const int& NameLength;
    const Check& rbCOM;
    const Check& rbIP;
    const Check& cbZaokruzi;
    const Edit& EdtTraceBon;      // receipts
    const Edit& EdtTraceToCam;    // commands
    const Edit& EdtTraceFromCam;  // errors
    const Edit& EdtTraceArh;      // archive
    const Edit& EdtDuzina;        // the name length as typed, for the article text file
    std::function<std::string()> shortDateFormat;

    const ModelInfo& device() const { return modelInfo(Model); }
    bool serialChosen() const { return rbCOM.checked; }
    bool tcpChosen() const { return rbIP.checked; }
    const std::string& receiptFolder() const { return EdtTraceBon.text; }
    const std::string& commandFolder() const { return EdtTraceToCam.text; }
    const std::string& errorFolder() const { return EdtTraceFromCam.text; }
    const std::string& archiveFolder() const { return EdtTraceArh.text; }
};

}  // namespace kestora
