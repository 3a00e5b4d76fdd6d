#pragma once

class Parameter;

/** The binding of a control to one parameter of the processor. The editor shell asks a control
    for its parameter index through this interface; the parameter is owned by the processor and
    outlives the control. */
class ParamManagerComponent
{
public:
    virtual ~ParamManagerComponent() = default;

    /** Binds the control to a parameter and its index in the processor's parameter list. Called
        when the control is created and again whenever the parameter's default changed. */
    virtual void attachToParameter (Parameter* p, int index) = 0;

    Parameter* parameter = nullptr;
    int parameterIndex = -1;
};
