/*
 * Stores the parameter and preset slot counts; the parameter list itself starts out empty.
 */
#include "core/ParamManager.h"

ParamManager::ParamManager (int numParametersArgument, int numFactoryPresetsArgument, int numUserPresetsArgument)
    : numParameters (numParametersArgument),
      numFactoryPresets (numFactoryPresetsArgument),
      numUserPresets (numUserPresetsArgument)
{
}
