// Version of the core library.
const char* SCA_GetPelcoreVersion()
{
    return "1.0.0";
}
