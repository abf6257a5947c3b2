# A loopback Internet gateway for the UPnP tests: HTTP descriptions and
# SOAP control answers as exact bytes, and optionally SSDP answers to
# M-SEARCH on 239.255.255.250:1900 through 127.0.0.1. Prints "port <n>"
# once listening; logs each control request as one line to the log file.
import re, socket, socketserver, struct, sys, threading

args = dict(a.split('=', 1) for a in sys.argv[1:])
LOG = args.get('log', '/dev/null')
CONNECTED = args.get('connected', '1') == '1'
SSDP = args.get('ssdp', '0') == '1'

IGD = 'urn:schemas-upnp-org:device:InternetGatewayDevice:1'
WANIP = 'urn:schemas-upnp-org:service:WANIPConnection:1'

DESC = ('<?xml version="1.0"?>\r\n<root xmlns="urn:schemas-upnp-org:device-1-0">'
    '<specVersion><major>1</major><minor>0</minor></specVersion><device>'
    '<deviceType>' + IGD + '</deviceType><friendlyName>Loop Router</friendlyName>'
    '<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>'
    '<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>'
    '<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/ctl/CmnIfCfg</controlURL>'
    '<eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>'
    '<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>'
    '<serviceList><service><serviceType>' + WANIP + '</serviceType>'
    '<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>'
    '<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>'
    '</device></deviceList></device></deviceList></device></root>\r\n')
PRINTER = ('<?xml version="1.0"?>\r\n<root xmlns="urn:schemas-upnp-org:device-1-0">'
    '<specVersion><major>1</major><minor>0</minor></specVersion><device>'
    '<deviceType>urn:schemas-upnp-org:device:Printer:1</deviceType><friendlyName>Loop Printer</friendlyName>'
    '</device></root>\r\n')

ENV_HEAD = ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
    's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>')
ENV_TAIL = '</s:Body></s:Envelope>\r\n'

def answer(action, fields):
    inner = ''.join('<%s>%s</%s>' % (k, v, k) for k, v in fields)
    return ENV_HEAD + '<u:%sResponse xmlns:u="%s">%s</u:%sResponse>' % (action, WANIP, inner, action) + ENV_TAIL

def fault(code):
    return (ENV_HEAD + '<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
        '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>%s</errorCode>'
        '<errorDescription>Refused</errorDescription></UPnPError></detail></s:Fault>' % code + ENV_TAIL)

mappings = set()
lock = threading.Lock()

def log(line):
    with lock, open(LOG, 'a') as f:
        f.write(line + '\n')

def control(path, action, body):
    argv = dict(re.findall(r'<(New[A-Za-z]+)>([^<]*)</New[A-Za-z]+>', body))
    present = re.findall(r'<(New[A-Za-z]+)\s*/?>', body)
    log('%s %s %s' % (path, action, ' '.join('%s=%s' % (k, argv.get(k, '')) for k in
        ['NewRemoteHost', 'NewExternalPort', 'NewProtocol', 'NewInternalPort', 'NewInternalClient',
         'NewEnabled', 'NewPortMappingDescription', 'NewLeaseDuration'] if k in argv or k in present)))
    if path == '/ctl/garbage':
        return 200, 'this is not a SOAP answer'
    if action == 'GetStatusInfo':
        return 200, answer(action, [('NewConnectionStatus', 'Connected' if CONNECTED else 'Disconnected'),
            ('NewLastConnectionError', 'ERROR_NONE'), ('NewUptime', '42')])
    if action == 'GetExternalIPAddress':
        addr = '11.22.33.44' if path != '/ctl/longaddr' else '1234567890123456789.1'
        return 200, answer(action, [('NewExternalIPAddress', addr)])
    key = (argv.get('NewExternalPort'), argv.get('NewProtocol'))
    if action == 'AddPortMapping':
        if key[0] == '7777':
            return 500, fault(718)
        if key[0] == '6666':
            return 500, fault('not-a-number')
        mappings.add(key)
        return 200, answer(action, [])
    if action == 'DeletePortMapping':
        if key not in mappings:
            return 500, fault(714)
        mappings.discard(key)
        return 200, answer(action, [])
    return 500, fault(401)

class Http(socketserver.StreamRequestHandler):
    def handle(self):
        head = self.rfile.readline().decode('latin-1')
        if not head:
            return
        method, path = head.split(' ')[:2]
        headers = {}
        while True:
            line = self.rfile.readline().decode('latin-1')
            if line in ('\r\n', '\n', ''):
                break
            k, _, v = line.partition(':')
            headers[k.strip().lower()] = v.strip()
        body = self.rfile.read(int(headers.get('content-length', '0'))).decode('utf-8', 'replace')
        if path == '/ctl/drop':
            return  # closes without a word
        status, text = 200, ''
        if method == 'GET':
            status, text = {'/rootDesc.xml': (200, DESC), '/printer.xml': (200, PRINTER),
                            '/empty.xml': (200, '')}.get(path, (404, 'not found'))
        elif method == 'POST':
            action = headers.get('soapaction', '').strip('"').split('#')[-1]
            status, text = control(path, action, body)
        data = text.encode('utf-8')
        reason = {200: 'OK', 404: 'Not Found', 500: 'Internal Server Error'}[status]
        # MiniUPnPc reads the status code and Content-Length with strtol on
        # its header buffer, which holds no terminating NUL; the last header
        # carries one, so those reads end inside the bytes it received.
        self.wfile.write(('HTTP/1.1 %d %s\r\nContent-Type: text/xml; charset="utf-8"\r\n'
            'Content-Length: %d\r\nConnection: close\r\nX-Loop-End: \0\r\n\r\n'
            % (status, reason, len(data))).encode() + data)

class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

http = Server(('127.0.0.1', int(args.get('port', '0'))), Http)
port = http.server_address[1]

# SSDP: who answers which search target, and where its description is.
DEVICES = [
    ('http://127.0.0.1:%d/rootDesc.xml' % port, [IGD, WANIP, 'upnp:rootdevice']),
    ('http://127.0.0.1:%d/printer.xml' % port, ['urn:schemas-upnp-org:device:Printer:1']),
    ('http://127.0.0.1:%d/404.xml' % port, ['urn:schemas-upnp-org:device:Broken:1']),
    ('http://127.0.0.1:%d/empty.xml' % port, ['urn:schemas-upnp-org:device:Hollow:1']),
]

def ssdp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('239.255.255.250', 1900))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton('239.255.255.250') + socket.inet_aton('127.0.0.1'))
    return s

def ssdp(s):
    while True:
        data, addr = s.recvfrom(4096)
        m = re.search(rb'\r\nST: *([^\r]*)\r\n', data, re.I)
        if not data.startswith(b'M-SEARCH') or not m:
            continue
        st = m.group(1).decode()
        log('SEARCH %s' % st)
        for location, targets in DEVICES:
            for t in targets:
                if st in (t, 'ssdp:all'):
                    s.sendto(('HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: %s\r\n'
                              'USN: uuid:loop::%s\r\nEXT:\r\nSERVER: Loop/1.0 UPnP/1.1 Fake/1.0\r\n'
                              'LOCATION: %s\r\n\r\n' % (t, t, location)).encode(), addr)

# The group is joined before "port" is printed: a search sent as soon as
# the test reads it must already be heard.
if SSDP:
    threading.Thread(target=ssdp, args=(ssdp_socket(),), daemon=True).start()
print('port %d' % port, flush=True)
http.serve_forever()
