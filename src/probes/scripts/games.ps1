
# Installed games from thirteen places, in a fixed order: prints one line with
# a compact JSON list of {nome, plataforma}. Reads only: nothing is written,
# and the shortcut object is used only to read where a shortcut points.
$ErrorActionPreference = 'SilentlyContinue'
[Console]::OutputEncoding = [Text.UTF8Encoding]::new($false)

$list = [Collections.ArrayList]::new()
$seen = @{}

function Dirs($p) {
  if ($p -and (Test-Path -LiteralPath $p)) { Get-ChildItem -LiteralPath $p -Directory }
}
function Under($v, $rest) { if ($v) { Join-Path $v $rest } }
function Has($p) { if ($p) { Test-Path -LiteralPath $p } else { $false } }

# One entry per game key; the first place that finds a game names it.
function Add-Game($n, $p) {
  if (-not $n) { return }
  $n = ([string]$n) -replace '[\u2122\u00AE\u00A9]', ''
  $n = ($n -replace '\s+', ' ').Trim()
  if ($n.Length -lt 2) { return }
  $k = $n.ToLower() -replace '[^a-z0-9]', ''
  if ($k.Length -lt 2) { return }
  if ($seen.ContainsKey($k)) { return }
  $seen[$k] = $true
  [void]$list.Add([ordered]@{ nome = $n; plataforma = $p })
}

$skip = 'Launcher|Client|Redistributable|Runtime|Anti-?Cheat|Vanguard|Uninstall|Updater|Update|Overlay|Social Club|Helper|Driver|SDK|Service|Battle\.net|^Steam$|Epic Games|EA app|Ubisoft Connect|GOG GALAXY|^Origin|Xbox|DirectX|Visual C\+\+|\.NET|Agent|Wallpaper Engine|SteamVR|Soundtrack|Dedicated Server|Benchmark|Editor|Toolkit|PunkBuster|BattlEye|EasyAntiCheat'
$emu = 'BlueStacks|MSI App Player|LDPlayer|MuMu|NoxPlayer|Nox Player|^Nox$|MEmu|GameLoop|Gameloop|Tencent Gaming Buddy|Google Play Games|SmartGaGa|Android Emulator'
$pub = 'Riot Games|Rockstar Games|Blizzard|Activision|Electronic Arts|Ubisoft|Garena|Roblox|Mojang|miHoYo|HoYoverse|COGNOSPHERE|KRAFTON|Wargaming|Bethesda|CD PROJEKT|Square Enix|BANDAI|CAPCOM|SEGA|NetEase|NEXON|Gaijin|Smilegate|Pearl Abyss|Kakao|Level Infinite|Moonton|Grinding Gear|Digital Extremes|Hi-Rez|Bungie|Respawn|Kuro Games|Tencent|Embark|Krafton'
$mob = 'Free ?Fire|PUBG|Call of Duty|Mobile Legends|Clash|Brawl Stars|Genshin|Stumble Guys|Blood Strike|Subway Surfers|Among Us|Arena of Valor|Honkai|Pokemon|8 Ball|Standoff|Critical Ops|Farlight|Delta Force|Wild Rift|Asphalt|Roblox|Minecraft|Sigma|Garena'
$emuTarget = 'BlueStacks|HD-Player|LDPlayer|dnplayer|MuMu|Nox|MEmu|AppMarket|GameLoop|androws|GooglePlayGames|Google Play Games|MSI'
$pf = $env:ProgramFiles
$pf86 = ${env:ProgramFiles(x86)}

# Steam's and Epic's files are UTF-8 without a byte-order mark, which Windows
# PowerShell would otherwise decode in the ANSI code page.

# 1. Steam: its own folder, then every library listed in libraryfolders.vdf.
try {
  $steam = (Get-ItemProperty -Path 'HKCU:\Software\Valve\Steam').SteamPath
  if (-not $steam) { $steam = (Get-ItemProperty -Path 'HKLM:\SOFTWARE\WOW6432Node\Valve\Steam').InstallPath }
  if ($steam) {
    $steam = $steam -replace '/', '\'
    $libs = [Collections.ArrayList]::new()
    [void]$libs.Add((Join-Path $steam 'steamapps'))
    $vdf = Join-Path $steam 'steamapps\libraryfolders.vdf'
    if (Test-Path -LiteralPath $vdf) {
      $text = Get-Content -LiteralPath $vdf -Raw -Encoding UTF8
      foreach ($m in [regex]::Matches("$text", '"path"\s*"([^"]+)"')) {
        [void]$libs.Add(($m.Groups[1].Value -replace '\\\\', '\') + '\steamapps')
      }
    }
    foreach ($lib in @($libs | Select-Object -Unique)) {
      foreach ($f in @(Get-ChildItem -LiteralPath $lib -Filter 'appmanifest_*.acf')) {
        $t = Get-Content -LiteralPath $f.FullName -Raw -Encoding UTF8
        $mm = [regex]::Match("$t", '"name"\s*"([^"]+)"')
        $name = ''
        if ($mm.Success) { $name = $mm.Groups[1].Value }
        if ($name -and $name -notmatch $skip -and $name -notmatch 'Steamworks|Proton|Steam Linux') { Add-Game $name 'Steam' }
      }
    }
  }
} catch { }

# 2. Epic: one manifest per installed item. An unreadable or empty manifest adds
# nothing; one that is not JSON ends this source.
try {
  $dir = Under $env:ProgramData 'Epic\EpicGamesLauncher\Data\Manifests'
  if ($dir) {
    foreach ($f in @(Get-ChildItem -LiteralPath $dir -Filter '*.item')) {
      $raw = Get-Content -LiteralPath $f.FullName -Raw -Encoding UTF8
      if (-not "$raw".Trim()) { continue }
      $j = ConvertFrom-Json -InputObject $raw -ErrorAction Stop
      $addon = $false
      foreach ($c in @($j.AppCategories)) { if ([string]$c -eq 'addons') { $addon = $true } }
      if ($j.DisplayName -and -not $addon -and $j.bIsApplication -ne $false) { Add-Game $j.DisplayName 'Epic' }
    }
  }
} catch { }

# 3. Riot
foreach ($d in @((Under $pf 'Riot Games'), (Under $pf86 'Riot Games'), 'C:\Riot Games')) {
  foreach ($f in @(Dirs $d)) { if ($f.Name -notmatch 'Riot Client|Vanguard|Metadata') { Add-Game $f.Name 'Riot' } }
}

# 4. EA
foreach ($d in @((Under $pf 'EA Games'), (Under $pf86 'EA Games'), (Under $pf 'Origin Games'), (Under $pf86 'Origin Games'), (Under $pf 'Electronic Arts'))) {
  foreach ($f in @(Dirs $d)) { if ($f.Name -notmatch $skip) { Add-Game $f.Name 'EA' } }
}

# 5. Ubisoft
foreach ($d in @((Under $pf86 'Ubisoft\Ubisoft Game Launcher\games'), (Under $pf 'Ubisoft\Ubisoft Game Launcher\games'))) {
  foreach ($f in @(Dirs $d)) { Add-Game $f.Name 'Ubisoft' }
}

# 6. GOG. A registry name must be a text: PowerShell would turn REG_BINARY
# bytes or a REG_MULTI_SZ list into a made-up name.
foreach ($k in @(Get-ChildItem -Path 'HKLM:\SOFTWARE\WOW6432Node\GOG.com\Games')) {
  $g = (Get-ItemProperty -LiteralPath $k.PSPath).gameName
  if (($g -is [string]) -and $g) { Add-Game $g 'GOG' }
}

# 7. Rockstar
foreach ($d in @((Under $pf 'Rockstar Games'), (Under $pf86 'Rockstar Games'))) {
  foreach ($f in @(Dirs $d)) { if ($f.Name -notmatch 'Launcher|Social Club') { Add-Game $f.Name 'Rockstar' } }
}

# 8. Battle.net: fixed install folder names.
$blizz = @('Overwatch', 'Diablo III', 'Diablo IV', 'Diablo II Resurrected', 'Hearthstone', 'Heroes of the Storm', 'StarCraft II', 'StarCraft', 'World of Warcraft', 'Call of Duty', 'Warcraft III')
foreach ($root in @($pf, $pf86)) {
  if ($root) {
    foreach ($b in $blizz) { if (Test-Path -LiteralPath (Join-Path $root $b)) { Add-Game $b 'Battle.net' } }
  }
}

# 9. Roblox and Minecraft marker folders
if ((Has (Under $env:LOCALAPPDATA 'Roblox\Versions')) -or (Has (Under $env:LOCALAPPDATA 'Bloxstrap'))) { Add-Game 'Roblox' 'Roblox' }
if ((Has (Under $env:APPDATA '.minecraft\versions')) -or (Has (Under $pf86 'Minecraft Launcher'))) { Add-Game 'Minecraft Java' 'Minecraft' }

# 10. Xbox app folders on every fixed disk
foreach ($disk in @(Get-CimInstance -ClassName Win32_LogicalDisk -Filter 'DriveType=3')) {
  foreach ($f in @(Dirs ($disk.DeviceID + '\XboxGames'))) {
    if ($f.Name -notmatch '^GameSave$|^Content$') { Add-Game $f.Name 'Xbox' }
  }
}

# 11. Microsoft Store packages
$known = @('Minecraft', 'Forza', 'Halo', 'Gears', 'SeaofThieves', 'FlightSimulator', 'AgeofEmpires', 'Starfield', 'Hellblade', 'StateofDecay', 'Asphalt', 'Roblox', 'Fortnite', 'AmongUs', 'FallGuys', 'Genshin')
try {
  foreach ($pkg in @(Get-AppxPackage)) {
    if ($pkg.IsFramework) { continue }
    $derived = ([string]$pkg.Name -replace '^[^.]+\.', '') -creplace '([a-z])([A-Z])', '$1 $2'
    $cfg = Under $pkg.InstallLocation 'MicrosoftGame.config'
    if (Has $cfg) {
      $dn = ''
      # The XML reader takes the encoding from the file's own declaration.
      try {
        $x = [xml]::new()
        $fs = (Get-Item -LiteralPath $cfg).OpenRead()
        try { $x.Load($fs) } finally { $fs.Dispose() }
        $dn = [string]$x.Game.ShellVisuals.DefaultDisplayName
      } catch { $dn = '' }
      if ((-not $dn) -or ($dn -match '^ms-resource')) { $dn = $derived }
      Add-Game $dn 'MS Store'
    } elseif (($pkg.Name -notmatch 'Solitaire') -and ($pkg.Publisher -notmatch 'Microsoft Windows')) {
      $flat = [string]$pkg.Name -creplace '[^a-zA-Z]', ''
      foreach ($w in $known) {
        if ($flat -match $w) {
          if (@('Minecraft', 'Roblox', 'Fortnite') -contains $w) { $dn = $w }
          else { $dn = ($derived -replace 'Studios|Win32|UWP|PC', '').Trim() }
          Add-Game $dn 'MS Store'
          break
        }
      }
    }
  }
} catch { }

# 12. Installed programs: emulators first (12a), then games of known publishers (12b).
$apps = [Collections.ArrayList]::new()
foreach ($key in @('HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall', 'HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall', 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall')) {
  foreach ($sub in @(Get-ChildItem -Path $key)) {
    $v = Get-ItemProperty -LiteralPath $sub.PSPath
    if (($v.DisplayName -is [string]) -and $v.DisplayName -and $v.SystemComponent -ne 1) { [void]$apps.Add($v) }
  }
}
foreach ($a in $apps) {
  $dn = [string]$a.DisplayName
  if ($dn -match $emu) {
    $n = ($dn -replace '\s*\(.*\)\s*$', '') -replace '\s+\d+(\.\d+)+.*$', ''
    Add-Game $n.Trim() 'Emulador'
  }
}
foreach ($a in $apps) {
  $dn = [string]$a.DisplayName
  $pb = [string]$a.Publisher
  if (($pb -match $pub) -and ($dn -notmatch $skip) -and ($dn -notmatch $emu)) {
    $lab = 'PC'
    if ($pb -match 'Riot') { $lab = 'Riot' }
    elseif ($pb -match 'Blizzard|Activision') { $lab = 'Battle.net' }
    elseif ($pb -match 'Electronic Arts') { $lab = 'EA' }
    elseif ($pb -match 'Ubisoft') { $lab = 'Ubisoft' }
    elseif ($pb -match 'Rockstar') { $lab = 'Rockstar' }
    elseif ($pb -match 'Garena') { $lab = 'Garena' }
    elseif ($pb -match 'Roblox') { $lab = 'Roblox' }
    Add-Game $dn $lab
  }
}

# 13. Mobile games run inside an emulator, found by their shortcuts, hidden ones
# and those in hidden folders too. The shell object only resolves shortcuts
# here; no shortcut is ever saved.
try {
  $sh = [Activator]::CreateInstance([Type]::GetTypeFromProgID('WScript.Shell'))
  if ($sh) {
    $places = @([Environment]::GetFolderPath('Desktop'), (Under $env:PUBLIC 'Desktop'), (Under $env:APPDATA 'Microsoft\Windows\Start Menu\Programs'), (Under $env:ProgramData 'Microsoft\Windows\Start Menu\Programs'))
    foreach ($pl in $places) {
      if (-not $pl) { continue }
      foreach ($lnk in @(Get-ChildItem -LiteralPath $pl -Filter '*.lnk' -Recurse -Force)) {
        if ($lnk.BaseName -match $mob) {
          $t = ''
          try {
            $s = $sh.CreateShortcut($lnk.FullName)
            $t = [string]$s.TargetPath + ' ' + [string]$s.Arguments
          } catch { $t = '' }
          if ($t -match $emuTarget) { Add-Game $lnk.BaseName 'Emulador' }
        }
      }
    }
  }
} catch { }

ConvertTo-Json -InputObject @($list) -Depth 4 -Compress
