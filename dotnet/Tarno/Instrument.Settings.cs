namespace Tarno
{
    // Gas path, laser, temperature controllers and network settings.
    public sealed partial class Instrument
    {
        /// <summary>Sends "SENSor:SETPressure P" (three decimals; reply "OK").</summary>
        public void SetPressure(float pressure)
        {
            Check(NativeMethods.TARNO_SetPressure(Handle, pressure), "TARNO_SetPressure");
        }

        /// <summary>Sends "SENSor:SETFlow F" (six decimals; reply "OK").</summary>
        public void SetFlow(float flow)
        {
            Check(NativeMethods.TARNO_SetFlow(Handle, flow), "TARNO_SetFlow");
        }

        /// <summary>Sends "SENSor:PURGe a,b,c" (reply "OK").</summary>
        public void StartPurge(int a, int b, int c)
        {
            Check(NativeMethods.TARNO_StartPurge(Handle, a, b, c), "TARNO_StartPurge");
        }

        /// <summary>Sends "SENSor:DONTpurge" (reply "OK").</summary>
        public void StopPurge()
        {
            Check(NativeMethods.TARNO_StopPurge(Handle), "TARNO_StopPurge");
        }

        /// <summary>Sends "SENSor:STARtlaser V" (three decimals; reply "OK").</summary>
        public void StartLaser(float value)
        {
            Check(NativeMethods.TARNO_StartLaser(Handle, value), "TARNO_StartLaser");
        }

        /// <summary>Sends "SENSor:STOPlaser" (reply "OK").</summary>
        public void StopLaser()
        {
            Check(NativeMethods.TARNO_StopLaser(Handle), "TARNO_StopLaser");
        }

        /// <summary>Sends "SENSor:PUMPspeed N" (reply "OK").</summary>
        public void SetPumpSpeed(uint speed)
        {
            Check(NativeMethods.TARNO_SetPumpSpeed(Handle, speed), "TARNO_SetPumpSpeed");
        }

        /// <summary>Sends "SENSor:HEATenable 1" to switch the heating on, "SENSor:HEATenable 0" to
        /// switch it off (reply "OK").</summary>
        public void HeatEnable(bool enable)
        {
            Check(NativeMethods.TARNO_HeatEnable(Handle, enable ? 1 : 0), "TARNO_HeatEnable");
        }

        /// <summary>Sends "SENSor:SKIPwarmup" (reply "OK").</summary>
        public void SkipWarmup()
        {
            Check(NativeMethods.TARNO_SkipWarmup(Handle), "TARNO_SkipWarmup");
        }

        /// <summary>Sends "SYSTem:WARMup?" and returns the whole seconds of warm-up left, -1 once it
        /// is over.</summary>
        public int WarmUp()
        {
            int remaining;
            Check(NativeMethods.TARNO_WarmUp(Handle, out remaining), "TARNO_WarmUp");
            return remaining;
        }

        /// <summary>Reads the laser's temperature controller ("MEASure:TECLaser?").</summary>
        public TecReading TecLaser()
        {
            float first, second;
            Check(NativeMethods.TARNO_TEC_Laser(Handle, out first, out second), "TARNO_TEC_Laser");
            return new TecReading(first, second);
        }

        /// <summary>Reads the ADM temperature controller ("MEASure:TECAdm?").</summary>
        public TecReading TecAdm()
        {
            float first, second;
            Check(NativeMethods.TARNO_TEC_Adm(Handle, out first, out second), "TARNO_TEC_Adm");
            return new TecReading(first, second);
        }

        /// <summary>Reads the tube's temperature controller ("MEASure:TECTube?").</summary>
        public TecReading TecTube()
        {
            float first, second;
            Check(NativeMethods.TARNO_TEC_Tube(Handle, out first, out second), "TARNO_TEC_Tube");
            return new TecReading(first, second);
        }

        /// <summary>Sends "SYSTem:IP?" and returns the reply as received.</summary>
        public string GetIpAddress()
        {
            var buffer = new byte[NativeMethods.TextCapacity];
            Check(NativeMethods.TARNO_GetIPAddress(Handle, buffer), "TARNO_GetIPAddress");
            return AnsiText.FromBytes(buffer);
        }

        /// <summary>Sends "SYSTem:NEWIp TEXT", the text unchanged (reply "OK").</summary>
        /// <exception cref="System.ArgumentException">The text holds CR, LF or a zero; nothing is sent.</exception>
        public void SetIpAddress(string address)
        {
            AnsiText.CheckArgument(address, nameof(address));
            Check(NativeMethods.TARNO_SetIPAddress(Handle, address), "TARNO_SetIPAddress");
        }

        /// <summary>Sends "SYSTem:GW?" and returns the reply as received.</summary>
        public string GetIpGateway()
        {
            var buffer = new byte[NativeMethods.TextCapacity];
            Check(NativeMethods.TARNO_GetIPGateway(Handle, buffer), "TARNO_GetIPGateway");
            return AnsiText.FromBytes(buffer);
        }

        /// <summary>Sends "SYSTem:NEWGw TEXT", the text unchanged (reply "OK").</summary>
        /// <exception cref="System.ArgumentException">The text holds CR, LF or a zero; nothing is sent.</exception>
        public void SetIpGateway(string gateway)
        {
            AnsiText.CheckArgument(gateway, nameof(gateway));
            Check(NativeMethods.TARNO_SetIPGateway(Handle, gateway), "TARNO_SetIPGateway");
        }

        /// <summary>Sends "SYSTem:DNS?" and returns the reply as received.</summary>
        public string GetIpDns()
        {
            var buffer = new byte[NativeMethods.TextCapacity];
            Check(NativeMethods.TARNO_GetIPDNS(Handle, buffer), "TARNO_GetIPDNS");
            return AnsiText.FromBytes(buffer);
        }

        /// <summary>Sends "SYSTem:NEWDns TEXT", the text unchanged (reply "OK").</summary>
        /// <exception cref="System.ArgumentException">The text holds CR, LF or a zero; nothing is sent.</exception>
        public void SetIpDns(string dns)
        {
            AnsiText.CheckArgument(dns, nameof(dns));
            Check(NativeMethods.TARNO_SetIPDNS(Handle, dns), "TARNO_SetIPDNS");
        }

        /// <summary>Sends "SYSTem:DHCP?": true when DHCP is on (reply 1), false otherwise.</summary>
        public bool GetDhcpStatus()
        {
            int dhcp;
            Check(NativeMethods.TARNO_GetDHCPStatus(Handle, out dhcp), "TARNO_GetDHCPStatus");
            return dhcp == 1;
        }

        /// <summary>Sends "SYSTem:NEWDhcp 1" to switch DHCP on, "SYSTem:NEWDhcp 0" to switch it off
        /// (reply "OK").</summary>
        public void SetDhcpStatus(bool dhcp)
        {
            Check(NativeMethods.TARNO_SetDHCPStatus(Handle, dhcp ? 1 : 0), "TARNO_SetDHCPStatus");
        }

        /// <summary>Sends "SYSTem:CONFig? KEY" and returns the bare value of the reply.</summary>
        /// <exception cref="System.ArgumentException">The key holds CR, LF or a zero; nothing is sent.</exception>
        public string GetConfig(string key)
        {
            AnsiText.CheckArgument(key, nameof(key));
            var buffer = new byte[NativeMethods.TextCapacity];
            Check(NativeMethods.TARNO_GetConfig(Handle, key, buffer), "TARNO_GetConfig");
            return AnsiText.FromBytes(buffer);
        }

        /// <summary>Sends "SYSTem:STATus?" and returns the reply as received, whatever it says
        /// ("ERROR" included).</summary>
        public string Status()
        {
            var buffer = new byte[NativeMethods.TextCapacity];
            Check(NativeMethods.TARNO_Status(Handle, buffer), "TARNO_Status");
            return AnsiText.FromBytes(buffer);
        }

        /// <summary>Sends "SYSTEM:Info?" and returns the identity of the reply.</summary>
        public InfoRecord Info()
        {
            NativeMethods.InfoRecord record;
            Check(NativeMethods.TARNO_Info(Handle, out record), "TARNO_Info");
            return new InfoRecord(record);
        }

        /// <summary>Sends "SYSTem:TOKEn N" (reply "OK").</summary>
        public void Token(int token)
        {
            Check(NativeMethods.TARNO_Token(Handle, token), "TARNO_Token");
        }

        /// <summary>Sends the instrument command "SYSTEM:Open 2" (<c>TARNO_Open</c>); it does not open
        /// a handle.</summary>
        public void SystemOpen()
        {
            Check(NativeMethods.TARNO_Open(Handle), "TARNO_Open");
        }

        /// <summary>Sends the instrument command "SYSTEM:Close" (<c>TARNO_Close</c>); it does not
        /// close the handle (<see cref="Dispose"/> does).</summary>
        public void SystemClose()
        {
            Check(NativeMethods.TARNO_Close(Handle), "TARNO_Close");
        }
    }
}
