import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// Placeholder root until the real App lands.
function App() {
  return <p>Kovatune · Identificador</p>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
