// Version of the product platform library.
const char* SPP_GetPlatformVersion()
{
    return "1.0.0";
}
