/*
 * Builds the page's nine rows and moves their values between the controls and a search command.
 * The constructor creates each control with its range or entries, FillTab copies the command's
 * settings into them, and UpdateTab writes the shown values back. The settings meet the command
 * only in those two calls, so editing a control changes nothing until UpdateTab runs. The thread
 * counts and the threshold are plain numbers, the scanning and performance modes are stored as the
 * entry's position, and the signature type and mode are stored as data attached to the entry.
 */
#include "SCA_DupCommandTabP.h"

#include "SCA_DupCommand.h"
#include "SCA_DupControls.h"
#include "SPP_Product.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

SCA_DupCommandTabP::SCA_DupCommandTabP(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user)
    : SCA_DupCommandTab(parent), m_config(config), m_user(user)
{
    m_grid.setContentsMargins(0, 0, 0, 0);
    setLayout(&m_grid);
    int row = 0;
    // Takes the address of the label member because the label is created here. The row counter is
    // captured by reference, so the order of the calls is the order of the rows.
    auto addRow = [this, &row](QLabel** label, const char* text, QWidget* control) {
        *label = new QLabel(text, this);
        (*label)->setFixedHeight(24);
        control->setFixedHeight(24);
        m_grid.addWidget(*label, row, 0, 1, 2);
        m_grid.addWidget(control, row, 2, 1, 2);
        ++row;
    };
    // The command runs on the server, so the counts go up to the server's
    // cap, not to what this computer has.
    const int maxThreads = static_cast<int>(SPP_SERVER_MAX_PROC_THREADS);
    m_streams = new QSpinBox(this);
    m_streams->setRange(1, maxThreads);
    m_streams->setValue(1);
    addRow(&m_streamsLabel, "Dup Files Search Threads:", m_streams);
    m_scanThreads = new QSpinBox(this);
    m_scanThreads->setRange(1, maxThreads);
    m_scanThreads->setValue(1);
    addRow(&m_scanThreadsLabel, "Directory Scanning Threads:", m_scanThreads);
    m_scanMode = new QComboBox(this);
    // The position in this list is the stored value: 0 is fault tolerant, 1 is high performance.
    // Reordering the entries would change the meaning of commands already stored. The performance
    // modes below follow the same rule.
    m_scanMode->addItems({"Fault Tolerant", "High Performance"});
    addRow(&m_scanModeLabel, "Directory Scanning Mode:", m_scanMode);
    m_perfMode = new QComboBox(this);
    m_perfMode->addItems({"Full Speed", "Medium Speed", "Low Speed"});
    addRow(&m_perfModeLabel, "Search Performance Mode:", m_perfMode);
    m_perfModeLabel->setFixedSize(158, 24);
    m_sigType = new QComboBox(this);
    // These values do not follow the display order: the second entry, SHA-512, stands for 7. Each
    // value is therefore kept as item data, and entries can be moved without changing what a
    // command stores.
    const struct {
        const char* text;
        SCA_ULONG value;
    } types[] = {{"SHA-256 Signature", 0}, {"SHA-512 Signature", 7},  {"SHA-1 Signature", 1},
                 {"MD5 Signature", 2},     {"BLAKE2-S Signature", 5}, {"BLAKE2-B Signature", 6}};
    for (const auto& t : types)
        m_sigType->addItem(t.text, QVariant::fromValue<quint32>(t.value));
    addRow(&m_sigTypeLabel, "Hash Signature Type:", m_sigType);
    m_sigMode = new QComboBox(this);
    m_sigMode->addItem("Full Hash Signature", QVariant::fromValue<quint32>(0));
    m_sigMode->addItem("Adaptive Hash Signature", QVariant::fromValue<quint32>(1));
    addRow(&m_sigModeLabel, "Hash Signature Mode:", m_sigMode);
    m_sigThreshold = new QSpinBox(this);
    m_sigThreshold->setSuffix(" MB");
    // The spin box starts at the lower bound, 10 MB, until FillTab sets a value.
    m_sigThreshold->setRange(10, 1048576);
    m_sigThreshold->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_sigThreshold->setGroupSeparatorShown(true);
    addRow(&m_sigThresholdLabel, "Hash Signature Threshold:", m_sigThreshold);
}

SCA_DupCommandTabP::~SCA_DupCommandTabP() = default;

int SCA_DupCommandTabP::FillTab(SCA_DupCommand* command)
{
    if (!command)
        return 1;
    // A spin box pulls a value outside its range to the nearest bound. A command with 0 threads
    // shows 1, and a threshold of 5 shows 10; the next UpdateTab then stores the shown number.
    m_streams->setValue(SCA_DupControls::ToInt(command->GetStreamCount()));
    m_scanThreads->setValue(SCA_DupControls::ToInt(command->GetDirScanThreads()));
    m_scanMode->setCurrentIndex(SCA_DupControls::ToInt(command->GetDirScanMode()));
    m_perfMode->setCurrentIndex(SCA_DupControls::ToInt(command->GetPerfMode()));
    // A type or mode no entry carries shows no selection.
    m_sigType->setCurrentIndex(m_sigType->findData(QVariant::fromValue<quint32>(command->GetSignatureType())));
    m_sigMode->setCurrentIndex(m_sigMode->findData(QVariant::fromValue<quint32>(command->GetSignatureMode())));
    m_sigThreshold->setValue(SCA_DupControls::ToInt(command->GetSigThreshold()));
    return 1;
}

int SCA_DupCommandTabP::UpdateTab(SCA_DupCommand* command)
{
    if (!command)
        return 1;
    command->SetStreamCount(static_cast<SCA_ULONG>(m_streams->value()));
    command->SetDirScanThreads(static_cast<SCA_ULONG>(m_scanThreads->value()));
    command->SetDirScanMode(SCA_DupControls::GetComboIndex(m_scanMode));
    // Also sets the file and block delays of the mode.
    command->SetPerfMode(SCA_DupControls::GetComboIndex(m_perfMode));
    command->SetSignatureType(SCA_DupControls::GetComboValue(m_sigType));
    command->SetSignatureMode(SCA_DupControls::GetComboValue(m_sigMode));
    command->SetSigThreshold(static_cast<SCA_ULONG>(m_sigThreshold->value()));
    return 1;
}
