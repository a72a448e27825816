import { Icon } from '../Icon';
import { platformBadge } from '../../lib/tables';
import type { GameEntry } from '../../types';
import { displayGames, gameDelayMs } from './checklist';
import { vars } from './styleVars';

export const NO_GAMES_TEXT =
  'Nenhum jogo encontrado nas plataformas verificadas (Steam, Epic, Riot, Xbox, MS Store, EA, Ubisoft, Battle.net, Rockstar, GOG, Roblox e emuladores).';

export function GamesSection({ games }: { games: readonly GameEntry[] }) {
  return (
    <>
      <div className="sec-h">
        <Icon name="pad" />
        JOGOS ENCONTRADOS
        <em>{games.length}</em>
        <i />
      </div>
      <div className="games">
        {games.length === 0 ? (
          <p className="empty">{NO_GAMES_TEXT}</p>
        ) : (
          displayGames(games).map((g, k) => {
            const badge = platformBadge(g.plataforma);
            return (
              <div key={k} className="gm" style={vars({ '--d': `${gameDelayMs(k)}ms` })}>
                <div className="gm-b" style={{ background: badge.cor }}>
                  {badge.txt}
                </div>
                <div>
                  <b>{g.nome}</b>
                  <span>{g.plataforma}</span>
                </div>
              </div>
            );
          })
        )}
      </div>
    </>
  );
}
