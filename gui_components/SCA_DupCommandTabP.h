// "Advanced" page of the search options: thread counts, directory scanning
// mode, performance mode, and the content signature's type, mode and
// threshold.
#pragma once

#include "SCA_DupCommandTab.h"

#include <QGridLayout>

class QComboBox;
class QLabel;
class QSpinBox;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupCommandTabP : public SCA_DupCommandTab {
public:
    SCA_DupCommandTabP(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user);
    ~SCA_DupCommandTabP() override;

    // Both calls return 1 even for a null command, which leaves the controls and the command as
    // they are.
    int FillTab(SCA_DupCommand* command) override;
    int UpdateTab(SCA_DupCommand* command) override;

    QSpinBox* GetStreamCountSpin() const { return m_streams; }
    QSpinBox* GetDirScanThreadsSpin() const { return m_scanThreads; }
    QComboBox* GetDirScanModeCombo() const { return m_scanMode; }
    QComboBox* GetPerfModeCombo() const { return m_perfMode; }
    QComboBox* GetSignatureTypeCombo() const { return m_sigType; }
    QComboBox* GetSignatureModeCombo() const { return m_sigMode; }
    QSpinBox* GetSigThresholdSpin() const { return m_sigThreshold; }

private:
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    // A member, not a heap object: it is destroyed before the QWidget base deletes its children,
    // so it is not freed twice. The labels and controls are children of the page and need no
    // delete.
    QGridLayout m_grid;
    QLabel* m_streamsLabel;
    QSpinBox* m_streams;
    QLabel* m_scanThreadsLabel;
    QSpinBox* m_scanThreads;
    QLabel* m_scanModeLabel;
    // Entry positions are the stored values, here and in m_perfMode.
    QComboBox* m_scanMode;
    QLabel* m_perfModeLabel;
    QComboBox* m_perfMode;
    QLabel* m_sigTypeLabel;
    // Entries carry their stored value as quint32 item data, here and in m_sigMode; look them up
    // by data, not by position.
    QComboBox* m_sigType;
    QLabel* m_sigModeLabel;
    QComboBox* m_sigMode;
    QLabel* m_sigThresholdLabel;
    QSpinBox* m_sigThreshold;
};
