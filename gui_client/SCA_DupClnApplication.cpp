/*
 * Constructs the client's application object and names it for Qt.
 */
#include "SCA_DupClnApplication.h"

SCA_DupClnApplication::SCA_DupClnApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("pelmrc");
}

SCA_DupClnApplication::~SCA_DupClnApplication() = default;
