/*
 * Stores the host window that panels reach through host().
 */
#include "OptionsPage.h"

OptionsPage::OptionsPage(frmSysOpt* host, QWidget* parent) : QWidget(parent), m_host(host) {}
