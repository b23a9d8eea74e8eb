"""Every instrument method with arguments that it accepts, and how the
refusal of an error reply begins for each method called with them."""

from __future__ import annotations

from typing import Any, Dict, Tuple

import tarno

METHOD_CALLS: Dict[str, Tuple[Any, ...]] = {
    "idle": (),
    "is_data": (),
    "fetch_data": (),
    "tcp_open": (),
    "tcp_close": (),
    "periphery": (),
    "qtf_scan": (tarno.QtfScanParams(),),
    "is_completed": (),
    "qfit": (),
    "on_peak": (tarno.OnPeakParams(),),
    "switch_peak": (1,),
    "auto_range": (1,),
    "sweep_laser": (tarno.SweepLaserParams(),),
    "set_pressure": (700.0,),
    "set_flow": (20.0,),
    "tec_laser": (),
    "tec_adm": (),
    "tec_tube": (),
    "get_ip_address": (),
    "set_ip_address": ("192,168,0,2,22",),
    "get_ip_gateway": (),
    "set_ip_gateway": ("192,168,0,1",),
    "get_ip_dns": (),
    "set_ip_dns": ("192,168,0,1",),
    "get_dhcp_status": (),
    "set_dhcp_status": (0,),
    "start_purge": (1000, 700, 100),
    "stop_purge": (),
    "system_open": (),
    "token": (1,),
    "system_close": (),
    "info": (),
    "status": (),
    "start_laser": (1.5,),
    "stop_laser": (),
    "set_pump_speed": (100,),
    "heat_enable": (1,),
    "warm_up": (),
    "get_config": ("speed",),
    "peak_sweep": (tarno.PeakSweepParams(),),
    "track_peak": (3,),
    "stop": (),
    "skip_warmup": (),
    "set_tcp_timeout": (0,),
    "set_reply_timeout": (20000,),
    "cancel": (),
}

# How the refusal of "ERROR" begins for each method, called with METHOD_CALLS.
ERROR_REFUSALS: Dict[str, str] = {
    "idle": "MEASure:IDLE", "is_data": "IsData", "fetch_data": "FetchData", "tcp_open": "MEASure:TCP:OPEN",
    "tcp_close": "MEASure:TCP:CLOSE", "periphery": "Periphery",
    "qtf_scan": "MEASure:QTFScan 0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0", "is_completed": "Complete",
    "qfit": "QFit", "on_peak": "MEASure:ONPEak 0,0.000,0.000,0,0.000,0,0,0,0,0.000",
    "switch_peak": "MEASure:SWITchpeak 1", "auto_range": "SYSTem:AUTOrange 1", "sweep_laser": "SweepLaser",
    "set_pressure": "SENSor:SETPressure 700.000", "set_flow": "SENSor:SETFlow 20.000000", "tec_laser": "TEC",
    "tec_adm": "TEC", "tec_tube": "TEC", "get_ip_address": "SYSTem:IP?", "set_ip_address": "SYSTem:NEWIp 192,168,0,2,22",
    "get_ip_gateway": "SYSTem:GW?", "set_ip_gateway": "SYSTem:NEWGw 192,168,0,1", "get_ip_dns": "SYSTem:DNS?",
    "set_ip_dns": "SYSTem:NEWDns 192,168,0,1", "get_dhcp_status": "Complete", "set_dhcp_status": "SYSTem:NEWDhcp 0",
    "start_purge": "SENSor:PURGe 1000,700,100", "stop_purge": "SENSor:DONTpurge", "system_open": "SYSTEM:Open 2",
    "token": "SYSTem:TOKEn 1", "system_close": "SYSTEM:Close", "info": "Info", "start_laser": "SENSor:STARtlaser 1.500",
    "stop_laser": "SENSor:STOPlaser", "set_pump_speed": "SENSor:PUMPspeed 100", "heat_enable": "SENSor:HEATenable 1",
    "warm_up": "Warmup", "get_config": "GetConfig", "peak_sweep": "MEASure:PEAKsweep 0.000,0.000,0,0,0,0.000,0.000,0.000,0.000,0",
    "track_peak": "TrackPeak", "stop": "MEASure:STOP", "skip_warmup": "SENSor:SKIPwarmup",
}

TEXT_ARGUMENT_METHODS = ("set_ip_address", "set_ip_gateway", "set_ip_dns", "get_config")
