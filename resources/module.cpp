// The program's resources as module 0, and their registration.
#include "resources/program_resources.h"

const ResourceModule& program_resources() {
    static const ResourceModule module{
        {main_menu()},
        {main_accelerators()},
        program_strings(),
        program_dialogs(),
        {program_icon()},
    };
    return module;
}

void register_program_resources() {
    WinRegisterModuleResources(0, &program_resources());
}
