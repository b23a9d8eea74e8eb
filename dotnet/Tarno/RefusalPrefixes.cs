using System.Collections.Generic;

namespace Tarno
{
    // How each function's refusal texts begin: its command word or a fixed word.
    internal static class RefusalPrefixes
    {
        private static readonly Dictionary<string, string> ByFunction = new Dictionary<string, string> {
            { "TARNO_Idle", "MEASure:IDLE" },
            { "TARNO_IsData", "IsData" },
            { "TARNO_FetchData", "FetchData" },
            { "TARNO_TCP_Open", "MEASure:TCP:OPEN" },
            { "TARNO_TCP_Close", "MEASure:TCP:CLOSE" },
            { "TARNO_Periphery", "Periphery" },
            { "TARNO_QTFScan", "MEASure:QTFScan" },
            { "TARNO_IsCompleted", "Complete" },
            { "TARNO_QFIT", "QFit" },
            { "TARNO_OnPeak", "MEASure:ONPEak" },
            { "TARNO_SwitchPeak", "MEASure:SWITchpeak" },
            { "TARNO_AutoRange", "SYSTem:AUTOrange" },
            { "TARNO_SweepLaser", "SweepLaser" },
            { "TARNO_SetPressure", "SENSor:SETPressure" },
            { "TARNO_SetFlow", "SENSor:SETFlow" },
            { "TARNO_TEC_Laser", "TEC" },
            { "TARNO_TEC_Adm", "TEC" },
            { "TARNO_TEC_Tube", "TEC" },
            { "TARNO_GetIPAddress", "SYSTem:IP?" },
            { "TARNO_SetIPAddress", "SYSTem:NEWIp" },
            { "TARNO_GetIPGateway", "SYSTem:GW?" },
            { "TARNO_SetIPGateway", "SYSTem:NEWGw" },
            { "TARNO_GetIPDNS", "SYSTem:DNS?" },
            { "TARNO_SetIPDNS", "SYSTem:NEWDns" },
            { "TARNO_GetDHCPStatus", "Complete" },
            { "TARNO_SetDHCPStatus", "SYSTem:NEWDhcp" },
            { "TARNO_StartPurge", "SENSor:PURGe" },
            { "TARNO_StopPurge", "SENSor:DONTpurge" },
            { "TARNO_Open", "SYSTEM:Open" },
            { "TARNO_Token", "SYSTem:TOKEn" },
            { "TARNO_Close", "SYSTEM:Close" },
            { "TARNO_Info", "Info" },
            { "TARNO_Status", "Status" },
            { "TARNO_StartLaser", "SENSor:STARtlaser" },
            { "TARNO_StopLaser", "SENSor:STOPlaser" },
            { "TARNO_SetPumpSpeed", "SENSor:PUMPspeed" },
            { "TARNO_HeatEnable", "SENSor:HEATenable" },
            { "TARNO_WarmUp", "Warmup" },
            { "TARNO_GetConfig", "GetConfig" },
            { "TARNO_PeakSweep", "MEASure:PEAKsweep" },
            { "TARNO_TrackPeak", "TrackPeak" },
            { "TARNO_Stop", "MEASure:STOP" },
            { "TARNO_SkipWarmup", "SENSor:SKIPwarmup" },
        };

        public static string Of(string function)
        {
            return ByFunction[function];
        }
    }
}
